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


# Opcodes by name and the immediates after each, as struct formats: "b" i8,
# "h" i16, "I" u32, "f" f32.
OPCODES = {
    "Pop": (1, ""), "LoadZero": (4, ""), "LoadOne": (5, ""), "LoadImmediate8I": (6, "b"),
    "LoadImmediate16I": (7, "h"), "LoadImmediate32U": (11, "I"), "Load": (12, "I"), "Store": (13, "I"),
    "Reserve": (14, "I"), "Goto": (15, "I"), "GoFalse": (16, "I"), "Halt": (18, ""),
    "Return": (19, ""), "InternalCall": (20, "III"), "Call": (21, "III"),
    "InternalStart": (23, "III"), "Start": (24, "III"), "AddI": (26, ""), "SubtractI": (27, ""),
    "MultiplyI": (28, ""), "DivideI": (29, ""), "ModulusI": (30, ""), "GreaterI": (34, ""), "LessI": (35, ""),
    "AddF": (38, ""), "MultiplyF": (40, ""), "ModulusF": (42, ""),
    "IntToFloat": (55, ""), "FloatToInt": (56, ""), "NewObject": (58, "I"), "MarkObject": (59, ""),
    "DeleteMarkedObjects": (60, ""), "StoreObject": (61, "I"), "LoadString": (62, "I"),
    "EqualObjects": (63, ""), "CloneObject": (64, ""), "EndTimeslice": (65, ""), "TimedJump": (66, "IIf"),
    "GoNotDeveloper": (69, "I"),
}


def assemble(lines):
    """Bytecode from (label or None, opcode name, operands...) tuples; a
    string operand names a label. Returns the code and the label offsets."""
    labels = {}
    at = 0
    for label, name, *_ in lines:
        if label:
            labels[label] = at
        at += 1 + struct.calcsize("<" + OPCODES[name][1])
    code = b""
    for _, name, *operands in lines:
        opcode, kinds = OPCODES[name]
        code += bytes([opcode])
        for kind, value in zip(kinds, operands):
            value = labels[value] if isinstance(value, str) else value
            code += struct.pack("<" + kind, value)
    return code, labels


def runnable(lines, imports=(), literals=("text",)):
    """A package "fuzzed" whose code starts with the function to run; each
    import is (package, function, label of its call site)."""
    code, labels = assemble(lines)
    chunks = [chunk("PKHD", string("fuzzed") + u32(3)), chunk("ITAB", u32(len(imports)))]
    for package, function, site in imports:
        chunks.append(chunk("PIMP", string(package) + u32(1) + u32(0)))
        chunks.append(chunk("FIMP", string(function) + u32(1) + u32(labels[site])))
    chunks += [
        chunk("ETAB", u32(1)),
        chunk("FEXP", string("main") + u32(0)),
        chunk("STAB", u32(len(literals)) + b"".join(string(text) for text in literals)),
        chunk("CODE", u32(len(code)) + code),
    ]
    return form(chunks)


FIB = [
    ("fib", "LoadImmediate8I", 2), (None, "Load", 0), (None, "LessI"), (None, "GoFalse", "recurse"),
    (None, "Load", 0), (None, "Return"),
    ("recurse", "LoadOne"), (None, "Load", 0), (None, "SubtractI"), (None, "InternalCall", 0, "fib", 1),
    (None, "LoadImmediate8I", 2), (None, "Load", 0), (None, "SubtractI"), (None, "InternalCall", 0, "fib", 1),
    (None, "AddI"), (None, "Return"),
]


def arithmetic():
    # A countdown from 200 with integer and float arithmetic and a recursive
    # call on each pass.
    return runnable([
        (None, "Reserve", 1), (None, "LoadImmediate16I", 200), (None, "Store", 2), (None, "Pop"),
        ("loop", "LoadZero"), (None, "Load", 2), (None, "GreaterI"), (None, "GoFalse", "done"),
        (None, "Load", 2), (None, "IntToFloat"), (None, "LoadImmediate32U", 0x3FC00000), (None, "MultiplyF"),
        (None, "LoadImmediate32U", 0x40400000), (None, "ModulusF"), (None, "FloatToInt"), (None, "Load", 0),
        (None, "DivideI"), (None, "Load", 1), (None, "ModulusI"), (None, "Pop"),
        (None, "LoadImmediate8I", 6), (None, "InternalCall", 0, "fib", 1), (None, "Pop"),
        (None, "LoadOne"), (None, "Load", 2), (None, "SubtractI"), (None, "Store", 2), (None, "Pop"),
        (None, "Goto", "loop"),
        ("done", "LoadZero"), (None, "Return"),
    ] + FIB)


def objects():
    # Script objects in locals, compared, copied and freed, and calls out to
    # both neighbour packages.
    return runnable([
        (None, "NewObject", 1), (None, "MarkObject"), (None, "LoadString", 0), (None, "MarkObject"),
        (None, "StoreObject", 2), (None, "Load", 2), (None, "EqualObjects"), (None, "Pop"),
        (None, "Load", 2), (None, "CloneObject"), (None, "MarkObject"), (None, "NewObject", 3),
        (None, "MarkObject"), (None, "NewObject", 2), (None, "MarkObject"), (None, "EqualObjects"),
        (None, "DeleteMarkedObjects"),
        ("native", "Call", 0, 0, 2), (None, "Pop"),
        (None, "LoadOne"), ("compiled", "Call", 0, 0, 1), (None, "Halt"),
    ], imports=(("fuzznative", "n", "native"), ("fuzzdep", "f", "compiled")))


def tasks():
    # Starts a child that waits on the clock and ends its slices, and one in
    # the neighbour package, then waits itself.
    return runnable([
        (None, "LoadZero"), (None, "InternalStart", 0, "child", 1), (None, "Pop"),
        (None, "LoadOne"), ("start", "Start", 0, 0, 1), (None, "Pop"),
        ("wait", "GoNotDeveloper", "yield"),
        ("yield", "EndTimeslice"), (None, "TimedJump", "wait", 0, 0.001), (None, "Return"),
        ("child", "Load", 0), (None, "TimedJump", "pause", 0, 0.0), (None, "Goto", "child"),
        ("pause", "EndTimeslice"), (None, "Goto", "child"),
    ], imports=(("fuzzdep", "f", "start"),))


def chain():
    # Each task starts the next and halts on its next turn: the first to halt
    # takes a chain as long as the task limit with it.
    return runnable([
        ("again", "InternalStart", 0, "again", 0), (None, "Pop"), (None, "EndTimeslice"), (None, "Halt"),
    ])


def bomb():
    # Starts copies of itself for as long as it runs.
    return runnable([("again", "InternalStart", 0, "again", 0), (None, "Pop"), (None, "Goto", "again")])


def marks():
    # Marks one object again and again until the budget ends.
    return runnable([(None, "NewObject", 1), ("again", "MarkObject"), (None, "Goto", "again")])


def main():
    folder = os.path.join(HERE, "corpus", "package_fuzz")
    os.makedirs(folder, exist_ok=True)
    for name, content in (("linked.pkg", linked()), ("damaged.pkg", damaged()), ("header.pkg", header_only()),
                          ("arithmetic.pkg", arithmetic()), ("objects.pkg", objects()), ("tasks.pkg", tasks()),
                          ("chain.pkg", chain()), ("bomb.pkg", bomb()), ("marks.pkg", marks())):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
