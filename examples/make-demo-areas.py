#!/usr/bin/env python3
"""Writes the demo BBS's message base: GTMDIR.BBS and, for each area, MESSAGE.CTL (128-byte
control records), USER_MSG.CTL (16-byte last-read records) and the GTMSGS text files.
Run it from anywhere; it rewrites the files under examples/demo-bbs.

Users of the demo's USER.CTL: 1 Sam Sysop (level Z), 2 Jane Caller (level B, the caller of
GTUSER.BBS), 3 Deleted Dave (a deleted record)."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo-bbs")

AREA_LIST = [
    # access, directory, name (colour markers: [ yellow, ] back to red)
    ("=Z", ".\\MSGS\\", "[Sysop]'s mail"),
    ("Z", ".\\AREAS\\LOCAL\\", "[Local] chat"),
    ("Z", "^.\\AREAS\\FIDOECHO\\", "[Fido] echo: sysops' chat"),
    ("*A", ".\\AREAS\\PRIVATE\\", "[Private] area, level A and below"),
]

# number, from, to, topic, date, time, net, node, flags (bit 0: not unread personal mail)
MESSAGES = {
    "MSGS": [
        (1, "Jane Caller", "Sam Sysop", "Upload ratio", "12/18/26", "19:02", 0, 0, 1),
        (2, "Jane Caller", "Sysop", "Door game broken", "12/22/26", "21:40", 0, 0, 0),
    ],
    "AREAS/LOCAL": [
        (1, "Sam Sysop", "All", "Welcome to the Demo Board", "12/01/26", "09:00", 0, 0, 0),
        (2, "Jane Caller", "Sam Sysop", "Hello", "12/18/26", "19:05", 0, 0, 1),
        (3, "Sam Sysop", "Jane Caller", "Re: Hello", "12/19/26", "08:15", 0, 0, 0),
        (4, "Sam Sysop", "Jane Caller", "Your upload", "12/20/26", "10:30", 0, 0, 1),
        (5, "Deleted Dave", "All", "Moving away", "12/21/26", "22:10", 0, 0, 0),
        (6, "Sam Sysop", "Jane Caller", "New door games", "12/23/26", "18:45", 0, 0, 0),
    ],
    "AREAS/FIDOECHO": [
        (1, "Pat Point", "All", "Mailer settings", "12/10/26", "02:11", 0, 0, 0),
        (2, "Jane Caller", "Pat Point", "Re: Mailer settings", "12/11/26", "17:30", 250, 1, 0),
        (3, "Pat Point", "Jane Caller", "Re: Mailer settings", "12/12/26", "03:02", 250, 7, 0),
        (4, "Sam Sysop", "All", "Echo rules", "12/22/26", "12:00", 0, 0, 0),
    ],
    "AREAS/PRIVATE": [
        (1, "Sam Sysop", "All", "Notes for the co-sysops", "12/05/26", "23:59", 0, 0, 0),
    ],
}

# user number, last-read message number
LAST_READ = {
    "MSGS": [(1, 2)],
    "AREAS/LOCAL": [(1, 6), (2, 4), (3, 2)],
    "AREAS/FIDOECHO": [(1, 4), (2, 1)],
    "AREAS/PRIVATE": [(1, 1)],
}

WEEKDAY = {"12/01/26": 3, "12/05/26": 7, "12/10/26": 5, "12/11/26": 6, "12/12/26": 7,
           "12/18/26": 6, "12/19/26": 7, "12/20/26": 1, "12/21/26": 2, "12/22/26": 3,
           "12/23/26": 4}


def fixed(text, width):
    data = text.encode("cp437")[: width - 1]
    return data + b"\0" * (width - len(data))


def control_record(number, sender, to, topic, date, time, net, node, flags):
    record = (b"\0" + struct.pack("<h", number) + fixed(sender, 31) + fixed(to, 31)
              + fixed(topic, 31) + fixed(date, 9) + struct.pack("<h", net) + fixed(time, 6)
              + bytes([WEEKDAY[date]]) + b"\0\0" + struct.pack("<h", node) + b"\x01"
              + bytes([flags]) + b"\0" * 8)
    assert len(record) == 128
    return record


def main():
    with open(os.path.join(ROOT, "GTMDIR.BBS"), "wb") as out:
        for access, directory, name in AREA_LIST:
            out.write(f"{access} {directory} {name}\r\n".encode("cp437"))
    for area, messages in MESSAGES.items():
        directory = os.path.join(ROOT, area)
        os.makedirs(os.path.join(directory, "GTMSGS"), exist_ok=True)
        # The first record is the area's own; the messages follow it.
        control = b"\0" * 128
        for message in messages:
            control += control_record(*message)
            number, sender, to, topic = message[:4]
            text = (f"Hi {to.split()[0]},\r\n \r\n{topic}: a message of the demo board.\r\n"
                    f" \r\nRegards, {sender.split()[0]}.\r\n")
            with open(os.path.join(directory, "GTMSGS", f"{number:05d}.MSG"), "wb") as out:
                out.write(text.encode("cp437"))
        with open(os.path.join(directory, "MESSAGE.CTL"), "wb") as out:
            out.write(control)
        with open(os.path.join(directory, "USER_MSG.CTL"), "wb") as out:
            for user, last in LAST_READ[area]:
                out.write(b"\0" + struct.pack("<h", last) + b"\0\0" + struct.pack("<i", user)
                          + b"\0" * 7)


if __name__ == "__main__":
    main()
