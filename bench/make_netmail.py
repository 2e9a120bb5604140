#!/usr/bin/env python3
"""Makes the mail data of the netmail benchmarks, always the same from a fixed seed:
NODELIST.BBS of 30,000 systems and a GTNET.LOG of 256 MB in the BBS directory, and a MAILOUT
directory of 100,000 waiting files under a drive directory. Writes what the reports must show to
expected.txt in the BBS directory, for the checks made before timing.

Usage: bench/make_netmail.py <bbs directory> <drive directory> [GTNET.LOG bytes]
       (a drive directory of "-": no MAILOUT)
       bench/make_netmail.py --nodelist <bbs directory> <systems>   (the nodelist alone)
"""
import os
import random
import sys

LOG_BYTES = 256 * 1024 * 1024
SYSTEMS = 30000
MAILOUT_FILES = 100000


def address(i):
    return "%03d/%03d" % (100 + i // 100, 1 + i % 100)


def nodelist_line(i, rng):
    line = address(i).ljust(8) + "44-1632-%06d" % i
    line = line.ljust(24) + ("Town_%d" % rng.randrange(1000)).ljust(13)
    line = line.ljust(39) + ("System %d .XA" % i).ljust(21)
    return line.ljust(61) + "Sysop Number %d" % i


def make_log(path, rng, log_bytes):
    """Sessions of every kind until the log holds log_bytes; returns the calls of system 0."""
    speeds = ["2400", "9600", "14400", "16800", "28800"]
    words = ["BIRX:", "BITX:", "ZMRX:", "ZMTX:", "RECV:", "XMIT:"]
    inbound_calls = outbound_calls = 0
    written = 0
    month, day, minute = 1, 1, 0
    chunk = []
    with open(path, "wb") as out:
        while written < log_bytes:
            minute += rng.randrange(1, 30)
            if minute >= 1440:
                minute -= 1440
                day += 1
                if day > 28:
                    day, month = 1, month % 12 + 1
            stamp = "%02d/%02d %02d:%02d" % (month, day, minute // 60, minute % 60)
            lines = []
            if rng.random() < 0.02:
                lines.append(stamp + " START GTMAIL 2.10")
            inbound = rng.random() < 0.5
            known = rng.random() < 0.9
            system = rng.randrange(SYSTEMS) if rng.random() < 0.999 else 0
            addr = address(system) if known else "%03d/%03d" % (900 + rng.randrange(99), rng.randrange(999))
            speed = rng.choice(speeds)
            crash = " CRASH!" if rng.random() < 0.2 else ""
            if inbound:
                lines.append("%s ANSWER %s%s" % (stamp, speed, crash))
            else:
                lines.append("%s CONNECT %s to %s%s" % (stamp, speed, addr, crash))
            lines.append("%s HOST ID: %s System %d %03d" % (stamp, addr, system, 40 + rng.randrange(10)))
            if known and system == 0:
                if inbound:
                    inbound_calls += 1
                else:
                    outbound_calls += 1
            lines.append("%s REMOTE SN %d GTPOWER 15.%02d" % (stamp, rng.randrange(30000), rng.randrange(100)))
            if rng.random() < 0.1:
                lines.append(stamp + " Password mismatch")
            for _ in range(rng.randrange(0, 6)):
                kind = rng.choice("BEQNR")
                name = "%s%07d.%03d" % (kind, rng.randrange(10000000), rng.randrange(1000))
                lines.append("%s %s %s %d" % (stamp, rng.choice(words), name, rng.randrange(1, 400000)))
            if rng.random() < 0.3:
                lines.append("%s FORWARD %d messages" % (stamp, rng.randrange(100)))
            lines.append(stamp + " END")
            lines.append("%s DISCONNECT 00:%02d:%02d" % (stamp, rng.randrange(60), rng.randrange(60)))
            text = "\r\n".join(lines) + "\r\n"
            chunk.append(text)
            written += len(text)
            if len(chunk) >= 4096:
                out.write("".join(chunk).encode("ascii"))
                chunk = []
        out.write("".join(chunk).encode("ascii"))
    return inbound_calls, outbound_calls


def make_mailout(directory, rng):
    """100,000 waiting files of every kind; returns the lines outbound lists and the bag count."""
    os.makedirs(directory, exist_ok=True)
    names = set()
    listed = 0
    bags = 0
    echoes = ["E%02d" % n for n in range(100)]
    echo_keys = set()
    while len(names) < MAILOUT_FILES:
        r = rng.random()
        system = rng.randrange(SYSTEMS)
        net, node = 100 + system // 100, 1 + system % 100
        if r < 0.45:  # echomail bags of 100 echoes of two areas each
            kind = rng.choice("EEQC")
            area = rng.choice(["ABC", "XYZ"])
            name = "%s%04d%s.%s" % (kind, rng.randrange(10000), area, rng.choice(echoes))
        elif r < 0.75:
            name = "%s0%03d%03d.%03d" % (rng.choice("BG"), rng.randrange(1000), node, net)
        elif r < 0.85:
            name = "R0%03d%03d.%03d" % (rng.randrange(1000), node, net)
        elif r < 0.90:
            name = "DX%03d%03d.%03d" % (rng.randrange(1000), node, net)
        else:  # passed over by outbound
            name = "%s%s%03d%03d.%03d" % (rng.choice("XYZ"), rng.choice("01X"), rng.randrange(1000), node, net)
        if name in names:
            continue
        names.add(name)
        path = os.path.join(directory, name)
        with open(path, "wb") as f:
            if name[0] == "R":
                f.write(b"NODELIST.ZIP\r\n")
            elif name[0] in "BG":
                f.truncate(rng.randrange(100, 2000000))
        if (name[0] in "BGR" and name[1] == "0") or name.startswith("DX"):
            listed += 1
        if name[0] != "C":
            bags += 1
        if name.split(".")[1].startswith("E"):
            echo_keys.add(name[-3:] + "/" + name[5:8])
    return listed, bags, len(echo_keys)


def write_nodelist(bbs, systems, rng):
    with open(os.path.join(bbs, "NODELIST.BBS"), "wb") as f:
        for start in range(0, systems, 10000):
            end = min(systems, start + 10000)
            f.write("".join(nodelist_line(i, rng) + "\r\n" for i in range(start, end)).encode("ascii"))


def main():
    if sys.argv[1] == "--nodelist":
        write_nodelist(sys.argv[2], int(sys.argv[3]), random.Random(1995))
        return
    bbs, drive = sys.argv[1], sys.argv[2]
    log_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else LOG_BYTES
    rng = random.Random(1995)
    write_nodelist(bbs, SYSTEMS, rng)
    inbound, outbound = make_log(os.path.join(bbs, "GTNET.LOG"), rng, log_bytes)
    listed = bags = echoes = 0
    if drive != "-":
        listed, bags, echoes = make_mailout(os.path.join(drive, "MAILOUT"), rng)
    with open(os.path.join(bbs, "expected.txt"), "w") as f:
        f.write("system0 %d %d\nlisted %d\nbags %d\nechoes %d\n" % (inbound, outbound, listed, bags, echoes))


if __name__ == "__main__":
    main()
