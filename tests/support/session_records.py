#!/usr/bin/env python3
"""Decodes the saved game's objectives, e-mail and score records (big-endian
archive forms) independently of the engine.

Usage: session_records.py FILE RECORD...
A record is objectives, email or score; they are read in the order given.
Prints one line per field; a last line "rest N" gives the bytes left over.
"""
import struct
import sys

STATES = {0: "current", 1: "succeeded", 2: "failed"}
# Sim types 12 to 30, in type order.
COUNTED_TYPES = ["cargo_pod", "gunstar", "station", "sporeship", "drone", "grapnel", "command_section",
                 "utility", "passenger", "fighter", "tug", "warden", "interceptor", "corvette", "freighter",
                 "destroyer", "cruiser", "carrier", "alien"]


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        value, = struct.unpack_from(">" + fmt, self.data, self.at)
        self.at += struct.calcsize(fmt)
        return value

    def u32(self):
        return self.take("I")

    def i32(self):
        return self.take("i")

    def u64(self):
        return self.take("Q")

    def flag(self):
        return "yes" if self.take("B") else "no"

    def string(self):
        header = self.u32()
        if header == 0:
            return ""
        if header & 0x80000000:
            size = header & 0x7FFFFFFF
            raw = self.data[self.at:self.at + size]
            if len(raw) != size:
                raise SystemExit("string past the end")
            self.at += size
            return raw.split(b"\0")[0].decode("latin-1")
        chars = [self.take("H") for _ in range(header)]
        return "".join(chr(c) for c in chars).split("\0")[0]


def objectives(r, out):
    count = r.u32()
    out.append("objectives %d" % count)
    for _ in range(count):
        key, sequence, state = r.string(), r.u32(), r.u32()
        out.append("objective %s #%d %s" % (key, sequence, STATES.get(state, "state %d" % state)))
    out.append("next objective %d" % r.u32())


def email(r, out):
    for name in ("inbox", "archive"):
        count = r.u32()
        out.append("%s %d" % (name, count))
        for _ in range(count):
            subject, sender, body = r.string(), r.string(), r.string()
            ident, read, urgent = r.u32(), r.flag(), r.flag()
            out.append("mail %d from '%s' about '%s' body %s read %s urgent %s" %
                       (ident, sender, subject, body, read, urgent))
    out.append("next mail %d" % r.u32())


def score(r, out):
    kills = [r.u32() for _ in COUNTED_TYPES]
    out.append("kills" + "".join(" %s=%d" % (t, k) for t, k in zip(COUNTED_TYPES, kills) if k))
    out.append("kill count %d" % r.u32())
    out.append("score %d" % r.i32())
    for name in ("shots fired", "shots hit", "missiles fired", "missiles hit"):
        out.append("%s %d" % (name, r.u64()))
    out.append("pods pirated %d" % r.u32())
    out.append("pirated value %d" % r.u32())


RECORDS = {"objectives": objectives, "email": email, "score": score}


def main():
    with open(sys.argv[1], "rb") as f:
        r = Reader(f.read())
    out = []
    for record in sys.argv[2:]:
        RECORDS[record](r, out)
    out.append("rest %d" % (len(r.data) - r.at))
    print("\n".join(out))


if __name__ == "__main__":
    main()
