#!/usr/bin/env python3
"""Reads a multiplayer options file of version 7 on its own, from the format's
encodings alone (numbers most significant byte first; strings as a word of
their length plus one with bit 31 set, then the characters and a 0; an empty
string as the word 0), and prints one field a line. Exit status 1 when the
bytes do not hold exactly one version-7 record."""
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, count):
        if self.at + count > len(self.data):
            raise ValueError("the file ends early")
        part = self.data[self.at:self.at + count]
        self.at += count
        return part

    def word(self):
        return struct.unpack(">I", self.take(4))[0]

    def int(self):
        return struct.unpack(">i", self.take(4))[0]

    def float(self):
        return struct.unpack(">f", self.take(4))[0]

    def bool(self):
        return self.take(1) != b"\0"

    def text(self):
        header = self.word()
        if header == 0:
            return ""
        if not header & 0x80000000:
            raise ValueError("not an 8-bit string")
        characters = self.take((header & 0x7FFFFFFF) - 1)
        if self.take(1) != b"\0":
            raise ValueError("a string without its 0")
        return characters.decode("latin-1")


def main():
    with open(sys.argv[1], "rb") as file:
        reader = Reader(file.read())
    try:
        if reader.word() != 7:
            raise ValueError("not version 7")
        fields = [reader.text(), reader.text(), reader.bool(), reader.text(), reader.text(), reader.text(),
                  reader.text(), reader.int(), reader.int(), reader.bool(), reader.word(),
                  "%.6g" % reader.float(), reader.bool()]
        if reader.at != len(reader.data):
            raise ValueError("bytes after the record")
    except ValueError as error:
        print(error, file=sys.stderr)
        return 1
    for field in fields:
        print(str(field).lower() if isinstance(field, bool) else field)
    return 0


if __name__ == "__main__":
    sys.exit(main())
