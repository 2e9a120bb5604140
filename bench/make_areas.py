#!/usr/bin/env python3
"""Makes a large message base in a BBS directory for the benchmarks: GTMDIR.BBS with fifty areas,
one of them with 1,000,000 messages (a 128 MB MESSAGE.CTL) and 100,000 members, the others with
2,000 messages and 200 members each, and a USER.CTL of 100,000 callers, the members' user numbers.
Five messages of the large area are unread personal mail for the demo caller Jane Caller.
Usage: bench/make_areas.py <bbs directory>"""
import os
import struct
import sys

CALLER = "Jane Caller"
AREAS = 50
BIG_MESSAGES = 1_000_000
BIG_MEMBERS = 100_000
SMALL_MESSAGES = 2_000
SMALL_MEMBERS = 200
BLOCK = 1000  # records made once and written again and again


def fixed(text, width):
    data = text.encode("cp437")[: width - 1]
    return data + b"\0" * (width - len(data))


def message(number, to, topic, flags=0):
    day = 1 + number % 28
    record = (b"\0" + struct.pack("<h", number % 32768) + fixed("Bench Writer", 31)
              + fixed(to, 31) + fixed(topic, 31) + fixed(f"11/{day:02d}/26", 9)
              + struct.pack("<h", 0) + fixed(f"{number % 24:02d}:{number % 60:02d}", 6)
              + bytes([1 + number % 7]) + b"\0\0" + struct.pack("<h", 0) + b"\x01"
              + bytes([flags]) + b"\0" * 8)
    assert len(record) == 128
    return record


def message_block(first, personal=0):
    records = []
    for i in range(BLOCK):
        number = first + i
        if i >= BLOCK - personal:
            records.append(message(number, CALLER, f"For you, number {number}"))
        elif i % 3 == 0:
            records.append(message(number, CALLER, "Already read", flags=1))
        else:
            records.append(message(number, "All", f"Topic {number}"))
    return b"".join(records)


def member_block(first):
    return b"".join(
        b"\0" + struct.pack("<h", (first + i) % 30000) + b"\0\0"
        + struct.pack("<i", first + i + 1) + b"\0" * 7
        for i in range(BLOCK))


def write_area(directory, messages, members, personal):
    os.makedirs(os.path.join(directory, "GTMSGS"), exist_ok=True)
    with open(os.path.join(directory, "MESSAGE.CTL"), "wb") as out:
        out.write(b"\0" * 128)  # the area's own record
        block = message_block(1)
        blocks = messages // BLOCK
        for n in range(blocks - 1):
            out.write(block)
        out.write(message_block(1 + (blocks - 1) * BLOCK, personal))
    with open(os.path.join(directory, "USER_MSG.CTL"), "wb") as out:
        for n in range(members // BLOCK):
            out.write(member_block(n * BLOCK))
        out.write(member_block(0)[: (members % BLOCK) * 16])


def user_record(name, number, level=b"B"):
    record = bytearray(176)
    record[1:1 + len(name)] = name.encode("cp437")
    record[134:135] = level
    record[150:154] = struct.pack("<i", number)
    return bytes(record)


def write_users(bbs):
    with open(os.path.join(bbs, "USER.CTL"), "wb") as out:
        out.write(b"\0SYS CTL" + b"\0" * 168)
        out.write(user_record("Sam Sysop", 0, b"Z"))
        for first in range(0, BIG_MEMBERS, BLOCK):
            out.write(b"".join(user_record(f"Member {n + 1}", n + 1)
                               for n in range(first, min(first + BLOCK, BIG_MEMBERS))))
        out.write(user_record(CALLER, BIG_MEMBERS + 1))


def main():
    bbs = os.path.abspath(sys.argv[1])
    write_users(bbs)
    lines = []
    for n in range(1, AREAS + 1):
        directory = os.path.join(bbs, "AREAS", f"A{n:02d}")
        big = n == AREAS // 2
        write_area(directory, BIG_MESSAGES if big else SMALL_MESSAGES,
                   BIG_MEMBERS if big else SMALL_MEMBERS, 5 if big else 0)
        name = "[Big] area" if big else f"Area {n}"
        lines.append(f"Z {directory}/ {name}\r\n")
    with open(os.path.join(bbs, "GTMDIR.BBS"), "w", newline="") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
