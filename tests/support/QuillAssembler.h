#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compiled Quill packages for tests, made from a small assembly text.
//
// One statement per line; ';' starts a comment. Numbers are decimal or 0x hex
// (negative allowed); a number with a '.' or an 'f' suffix is a float.
//
//   package NAME [VERSION]     the "PKHD" record (version 3 when omitted)
//   import PACKAGE [FUNCTION]  names an import record (and a function with
//                              no sites) without using it
//   string "TEXT"              the next string literal (\" \\ \n \t \0 escapes)
//   export NAME                exports NAME at the next instruction; NAME is
//                              also a label
//   LABEL:                     a label for the next instruction
//   call PACKAGE.FUNCTION N    a call site, fixed up by linking (opcode 21)
//   start PACKAGE.FUNCTION N   a task-start site (opcode 24)
//   newobject PACKAGE TYPE     NewObject whose type operand is fixed up from
//                              the object import TYPE of PACKAGE
//   OPCODE OPERANDS...         any of the 70 instructions by name, e.g.
//                              "LoadImmediate8I -3", "Goto loop",
//                              "InternalCall 0 helper 2"; a label stands for
//                              its offset in a 32-bit operand
//   byte N ...                 raw bytes
//
// Imports keep the order of their first mention, functions and object types
// within an import too.
struct QuillImportItem
{
    std::string name;
    std::vector<std::uint32_t> sites;
};

struct QuillImport
{
    std::string package;
    std::vector<QuillImportItem> functions;
    std::vector<QuillImportItem> objects;
};

struct QuillExport
{
    std::string name;
    std::uint32_t offset;
};

// Everything a package file holds. The optional tables are written only when
// their flag is set (the assembler sets them when the source uses them).
struct QuillPackage
{
    std::string name;
    std::uint32_t version = 3;
    std::vector<QuillImport> imports;
    std::vector<QuillExport> exports;
    std::vector<std::string> literals;
    std::vector<std::uint8_t> code;
    bool has_imports = false;
    bool has_exports = false;
    bool has_literals = false;
    bool has_code = false;
};

// One chunk before it goes into the form: a four-character id and its data.
struct QuillChunk
{
    std::string id;
    std::vector<std::uint8_t> data;

    // Big-endian, as inside package chunks.
    QuillChunk& U32(std::uint32_t value);
    // The bytes and one zero byte.
    QuillChunk& String(const std::string& value);
};

// False with a message naming the line when the text does not assemble.
bool AssembleQuill(const std::string& source, QuillPackage& package, std::string& error);

// The chunks in the order a conforming compiler writes them; tests edit the
// list to make damaged files.
std::vector<QuillChunk> QuillChunks(const QuillPackage& package);
// An IFF form of the given type over the chunks, odd chunks padded.
std::string QuillForm(const std::vector<QuillChunk>& chunks, const std::string& form_type = "PKG ");
// The whole file; a source that does not assemble fails the running test and
// gives an empty string.
std::string AssembleQuillFile(const std::string& source);

// Instruction set facts the assembler shares with tests: the opcode of a
// name (-1 when unknown) and the immediate bytes after an opcode.
int QuillOpcode(const std::string& name);
unsigned QuillOperandBytes(std::uint8_t opcode);
