#!/usr/bin/env python3
"""Writes the seed inputs of package_fuzz into corpus/package_fuzz/."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def u32(value):
    return struct.pack(">I", value)


def string(text):
    return text.encode() + b"\0"


def chunk(cid, data):
    return cid.encode() + u32(len(data)) + data + (b"\0" if len(data) & 1 else b"")


def form(chunks, form_type="PKG "):
    body = form_type.encode() + b"".join(chunks)
    return b"FORM" + u32(len(body)) + body


def le(value):
    return struct.pack("<I", value)


def call(opcode, arguments):
    return bytes([opcode]) + le(0) + le(0) + le(arguments)


def linked():
    # go: call fuzzdep.g, start fuzznative.n, new set, jump back, return
    code = call(21, 0) + call(24, 2) + bytes([58]) + le(0) + bytes([16]) + le(0) + bytes([19])
    return form([
        chunk("PKHD", string("fuzzed") + u32(3)),
        chunk("ITAB", u32(3)),
        chunk("PIMP", string("fuzzdep") + u32(1) + u32(0)),
        chunk("FIMP", string("g") + u32(1) + u32(0)),
        chunk("PIMP", string("fuzznative") + u32(1) + u32(0)),
        chunk("FIMP", string("n") + u32(1) + u32(13)),
        chunk("PIMP", string("__system") + u32(0) + u32(1)),
        chunk("OIMP", string("s.KcScriptSet") + u32(1) + u32(27)),
        chunk("ETAB", u32(1)),
        chunk("FEXP", string("go") + u32(0)),
        chunk("STAB", u32(2) + string("one") + string("")),
        chunk("CODE", u32(len(code)) + code),
    ])


def damaged():
    return form([
        chunk("PKHD", string("fuzzed") + u32(2)),
        chunk("ITAB", u32(1)),
        chunk("PIMP", string("fuzzdep") + u32(1) + u32(0)),
        chunk("FIMP", string("f") + u32(0x40000000) + u32(5)),
        chunk("STAB", u32(0xFFFFFFFF)),
        chunk("CODE", u32(1000) + b"\x13"),
    ])


def header_only():
    return form([chunk("PKHD", string("fuzzed") + u32(3))])


def main():
    folder = os.path.join(HERE, "corpus", "package_fuzz")
    os.makedirs(folder, exist_ok=True)
    for name, content in (("linked.pkg", linked()), ("damaged.pkg", damaged()), ("header.pkg", header_only())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
