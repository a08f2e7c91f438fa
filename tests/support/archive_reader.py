#!/usr/bin/env python3
"""Decodes a file archive stream (big-endian) independently of the engine.

Usage: archive_reader.py [--wire] FILE ITEM...
An item is u8, i8, u16, i16, u32, i32, u64, i64, f32, f64, bool, str, value,
array:ITEM or map:KEY:VALUE (nested with colons). One line per decoded field;
a last line "rest N" gives the bytes left over.

--wire reads a multiplayer message as the bit archive stores it: whole bytes,
little-endian. Its items may also be rows (a one-byte count, then score rows),
bytes (a u32 count, then the bytes in hex) and message:ID, the whole layout of
the message with that id: a line "message ID", then one "field value" line per
field. Several messages may follow each other in one file.
"""
import struct
import sys

SCALARS = {
    "u8": ">B", "i8": ">b", "u16": ">H", "i16": ">h", "u32": ">I", "i32": ">i",
    "u64": ">Q", "i64": ">q", "f32": ">f", "f64": ">d",
}


class Stream:
    def __init__(self, data, order=">"):
        self.data = data
        self.at = 0
        self.order = order

    def take(self, fmt):
        value, = struct.unpack_from(self.order + fmt[1:], self.data, self.at)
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
    elif kind == "rows":
        count = s.take(">B")
        out.append("count %d" % count)
        for _ in range(count):
            read_fields(s, ROW, out)
    elif kind == "bytes":
        count = s.take(">I")
        out.append("count %d" % count)
        out.append(s.data[s.at:s.at + count].hex() if count else "-")
        if s.at + count > len(s.data):
            raise SystemExit("bytes past the end")
        s.at += count
    elif kind == "message":
        out.append("message " + rest[0])
        read_fields(s, HEADER + MESSAGES[int(rest[0], 0)], out)
        return rest[1:]
    else:
        raise SystemExit("unknown item " + kind)
    return rest


def read_fields(s, fields, out):
    for name, kind in fields:
        if kind == "rows":
            count = s.take(">B")
            out.append("rows %d" % count)
            for _ in range(count):
                read_fields(s, ROW, out)
            continue
        value = []
        read(s, kind.split(":"), value)
        out.append("%s %s" % (name, " ".join(value)))


# The multiplayer messages' layouts by id: what follows the header, in order.
HEADER = [("player", "u8"), ("sender", "u32")]
ROW = [("name", "str"), ("team", "str"), ("score", "i16"), ("flags", "u8"), ("died", "u8")]
STAMP = [("stamp", "f32")]
MESSAGES = {
    0xF0065: [], 0xF006A: [], 0xF006D: [],
    0xF0066: [("version", "u32"), ("player", "str")],
    0xF0069: [("reason", "str")],
    0xF006B: [("world", "str"), ("package", "str"), ("protocol", "u32"), ("arcade", "bool")],
    0xF006C: [("first", "u32"), ("second", "u32"), ("sequence", "u8")],
    0xF00CE: [("rows", "rows"), ("next_package", "str"), ("next_map", "str"), ("winning_team", "str")],
    0xF00C8: STAMP + [("template", "str"), ("server_sim", "bool"), ("data", "bytes")],
    0xF00C9: STAMP, 0xF00D4: STAMP,
    0xF00CA: STAMP + [("data", "bytes"), ("delta", "f32"), ("player_sim", "bool")],
    0xF00CB: STAMP + [("data", "bytes")],
    0xF00CC: STAMP + [("last_attacker", "u32")],
    0xF00CD: STAMP + [("message", "str"), ("type", "u32")],
    0xF00CF: STAMP + [("x", "f32"), ("y", "f32"), ("z", "f32")],
    0xF00D0: STAMP + [("user_type", "u32"), ("user_data", "str")],
    0xF00D1: STAMP + [("message", "str"), ("team", "str"), ("type", "u32")],
    0xF00D2: STAMP + [("weapon", "str"), ("target_id", "u32"), ("target", "str")],
    0xF00D3: STAMP + [("sim", "u32")],
    0xF00D5: STAMP + [("rows", "rows"), ("winning_team", "str")],
}


def skip(kinds):
    """The item list after one item, without reading anything."""
    kind, rest = kinds[0], kinds[1:]
    if kind == "array":
        return skip(rest)
    if kind == "map":
        return skip(skip(rest))
    return rest


def print_decoded(path, stream, decode):
    """Prints the lines decode(s, out) makes of the file through a stream of the class given, then
    the bytes left over."""
    with open(path, "rb") as f:
        s = stream(f.read())
    out = []
    decode(s, out)
    out.append("rest %d" % (len(s.data) - s.at))
    print("\n".join(out))


def main():
    args = sys.argv[1:]
    wire = args[0] == "--wire"
    if wire:
        args = args[1:]

    def decode(s, out):
        for item in args[1:]:
            read(s, item.split(":"), out)
    print_decoded(args[0], lambda data: Stream(data, "<" if wire else ">"), decode)


if __name__ == "__main__":
    main()
