#!/usr/bin/env python3
"""Decodes a file archive stream (big-endian) independently of the engine.

Usage: archive_reader.py FILE ITEM...
An item is u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, bool, str, value,
array:ITEM or map:KEY:VALUE (nested with colons). One line per decoded field;
a last line "rest N" gives the bytes left over.
"""
import struct
import sys

SCALARS = {
    "u8": ">B", "i8": ">b", "u16": ">H", "i16": ">h", "u32": ">I", "i32": ">i",
    "u64": ">Q", "i64": ">q", "f32": ">f", "f64": ">d",
}


class Stream:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        value, = struct.unpack_from(fmt, self.data, self.at)
        self.at += struct.calcsize(fmt)
        return value


def text(kind, value):
    if kind == "f32":
        return "%.9g" % value
    if kind == "f64":
        return "%.17g" % value
    return str(value)


def read_string(s):
    header = s.take(">I")
    if header == 0:
        return ""
    if header & 0x80000000:
        raw = bytes(s.take(">B") for _ in range(header & 0x7FFFFFFF))
        return raw.split(b"\0")[0].decode("latin-1")
    chars = [s.take(">H") for _ in range(header)]
    return "".join(chr(c) for c in chars).split("\0")[0]


VALUE_PAYLOADS = {1: ["i32"], 2: ["f32"], 3: ["bool"], 4: ["u32"], 5: ["str"],
                  6: ["f32"] * 3, 8: ["f64"] * 3}


def read(s, kinds, out):
    """Decodes one item; returns the item list after it."""
    kind, rest = kinds[0], kinds[1:]
    if kind in SCALARS:
        out.append(text(kind, s.take(SCALARS[kind])))
    elif kind == "bool":
        out.append("true" if s.take(">B") else "false")
    elif kind == "str":
        out.append(read_string(s))
    elif kind == "value":
        type_word = s.take(">I")
        if type_word > 18:
            type_word = 0
        fields = [str(type_word)]
        for payload in VALUE_PAYLOADS.get(type_word, []):
            read(s, [payload], fields)
        out.append(" ".join(fields))
    elif kind == "array":
        count = s.take(">I")
        out.append("count %d" % count)
        for _ in range(count):
            read(s, rest, out)
        return skip(rest)
    elif kind == "map":
        buckets, initial, count = s.take(">I"), s.take(">I"), s.take(">I")
        out.append("buckets %d initial %d count %d" % (buckets, initial, count))
        for _ in range(count):
            read(s, read(s, rest, out), out)
        return skip(skip(rest))
    else:
        raise SystemExit("unknown item " + kind)
    return rest


def skip(kinds):
    """The item list after one item, without reading anything."""
    kind, rest = kinds[0], kinds[1:]
    if kind == "array":
        return skip(rest)
    if kind == "map":
        return skip(skip(rest))
    return rest


def main():
    with open(sys.argv[1], "rb") as f:
        s = Stream(f.read())
    out = []
    for item in sys.argv[2:]:
        read(s, item.split(":"), out)
    out.append("rest %d" % (len(s.data) - s.at))
    print("\n".join(out))


if __name__ == "__main__":
    main()
