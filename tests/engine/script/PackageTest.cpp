/*
 * Writes small package files from assembler text, loads them and checks what loading makes of
 * them. Loading finds a live package by name or reads its file, then links the imports: each
 * dependency is loaded in turn and its index, with the function's offset or native index, is
 * written into the bytecode. Tests of damaged files edit the assembled package or its chunks
 * before writing. References are counted, so a test has to give back each one it takes; the
 * fixture compares the number of live packages before and after.
 */
#include "engine/script/Package.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/IFFFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/Args.h"
#include "engine/utils/Debug.h"
#include "support/QuillAssembler.h"
#include "support/TempFolder.h"
#include "support/TraceCapture.h"

namespace
{
// Gives back one counted reference instead of deleting, because other packages may still hold the
// same package as a dependency.
struct ReleasePackage
{
    void operator()(KcPackage* package) const { package->DecRef(); }
};
using tHeld = std::unique_ptr<KcPackage, ReleasePackage>;

// Puts the word together byte by byte, lowest first, since operands follow a one-byte opcode and
// are not aligned. The bytes 2, 0, 0, 0 read as 2. Four bytes must remain from the given offset.
std::uint32_t WordAt(const KcPackage& package, std::uint32_t at)
{
    const std::uint8_t* code = package.Bytecode() + at;
    return std::uint32_t(code[0]) | std::uint32_t(code[1]) << 8 | std::uint32_t(code[2]) << 16 |
           std::uint32_t(code[3]) << 24;
}

unsigned LivePackageCount()
{
    // Pending registrations are finished before counting, so that counts taken before and after a
    // test are comparable.
    KcRegistry::Instance().FinishInstanceRegistration();
    return KcPackage::StaticClass()->InstanceCount();
}

// Looks among the live instances rather than calling Load, which would read the file and make the
// package live itself.
bool IsLive(const char* name)
{
    return KcPackage::StaticClass()->FindInstance(KcString(name), false) != nullptr;
}

void NativeAnswer(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(42);
}

// Package files go under "packages/" of a fresh search folder.
class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KcResourceManager::Instance().AddSearchPath(m_folder.Path().c_str());
        // Reading the last error also clears it, so an error left by earlier work is not taken for
        // one of this test.
        KDebugLastError();
        m_live_before = LivePackageCount();
    }

    void TearDown() override
    {
        KcResourceManager::Instance().OnPropertiesChanged();
        // The test's local holders are gone by now, so a difference means a reference was not
        // given back or was given back once too often.
        EXPECT_EQ(LivePackageCount(), m_live_before) << "every package goes with its last holder";
    }

    void Write(const std::string& name, const std::string& source)
    {
        m_folder.WriteBytes("packages/" + name + ".pkg", AssembleQuillFile(source));
    }
    void WriteChunks(const std::string& name, const std::vector<QuillChunk>& chunks, const std::string& type = "PKG ")
    {
        m_folder.WriteBytes("packages/" + name + ".pkg", QuillForm(chunks, type));
    }
    // Gives the package before it is encoded, so that a test can change its imports or exports or
    // rearrange its chunks.
    static QuillPackage Assemble(const std::string& source)
    {
        QuillPackage package;
        std::string error;
        EXPECT_TRUE(AssembleQuill(source, package, error)) << error;
        return package;
    }
    // The holder takes over the reference that Load returns; after a failed load it is empty and
    // releases nothing.
    static tHeld Load(const char* name) { return tHeld(KcPackage::Load(KcString(name))); }

    KcTempFolder m_folder;
    // Tests compare with this count instead of 0, since native packages can stay live from one
    // test to the next.
    unsigned m_live_before = 0;
};

// Halt takes offset 0, so "first" starts at 1 and, after two one-byte instructions, "second" at 3.
// The linking tests expect these offsets in patched calls, so a change here moves them.
const char* const library_source = R"(
package lib
string "unused"
    Halt
export first
    LoadOne
    Return
export second
    LoadZero
    Return
)";

TEST_F(PackageTest, AssembledPackageLoadsWithExportsLiteralsAndCode)
{
    Write("alpha", R"(
package alpha 2
string "hello"
string "two words"
export main
    LoadImmediate8I -3
loop:
    Goto loop
export other
    Return
)");
    tHeld alpha = Load("alpha");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->Name(), "alpha");
    EXPECT_EQ(alpha->RefCount(), 1u);
    EXPECT_EQ(alpha->DependencyCount(), 0u);
    // 6 and 0xFD are LoadImmediate8I -3, 15 and a four-byte word are Goto to offset 2, where the
    // loop label stands, and 19 is Return at offset 7, where "other" starts.
    const std::vector<std::uint8_t> code{6, 0xFD, 15, 2, 0, 0, 0, 19};
    ASSERT_EQ(alpha->BytecodeSize(), code.size());
    EXPECT_EQ(std::vector<std::uint8_t>(alpha->Bytecode(), alpha->Bytecode() + code.size()), code);

    EXPECT_EQ(alpha->StringLiteral(0), "hello");
    EXPECT_EQ(alpha->StringLiteral(1), "two words");
    // An index past the last literal gives an empty string, not a failure.
    EXPECT_TRUE(alpha->StringLiteral(2).IsEmpty());

    std::uint32_t value = 99;
    bool native = true;
    ASSERT_TRUE(alpha->LookupFunction(KcString("other"), value, native));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(native);
    // Function names are compared with their case, unlike package names.
    EXPECT_FALSE(alpha->LookupFunction(KcString("Other"), value, native));
    EXPECT_EQ(value, 7u) << "outputs stay untouched";
    KcString name;
    ASSERT_TRUE(alpha->LookupFunction(0u, name));
    EXPECT_EQ(name, "main");
    // Offset 3 lies inside the operand of Goto, where no export starts.
    EXPECT_FALSE(alpha->LookupFunction(3u, name));
}

TEST_F(PackageTest, SameNameInAnyCaseIsTheSamePackageCountedTwice)
{
    Write("twice", "package twice\n");
    tHeld first = Load("twice");
    tHeld second = Load("TWICE");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->RefCount(), 2u);
    // Released from its holder first, so that the holder does not give the same reference back a
    // second time.
    second.release()->DecRef();
    EXPECT_EQ(first->RefCount(), 1u);
}

TEST_F(PackageTest, PackageWithoutHoldersStaysLiveAndIsFoundWithoutItsFile)
{
    Write("keeper", "package keeper\nexport go\n Return\n");
    KcPackage* keeper = KcPackage::Load(KcString("keeper"));
    ASSERT_NE(keeper, nullptr);
    // As a halting task lets go of its package.
    keeper->DecRefNoDelete();
    EXPECT_TRUE(IsLive("keeper"));
    // With the file gone, the second load can succeed only by finding the live package.
    std::filesystem::remove(m_folder.Path("packages/keeper.pkg"));
    tHeld again = Load("keeper");
    EXPECT_EQ(again.get(), keeper);
    // The count went to 0 and back to 1, so this holder is the last one and its end removes the
    // package.
    EXPECT_EQ(keeper->RefCount(), 1u);
}

TEST_F(PackageTest, PackageWithoutTablesOrCodeLoads)
{
    Write("bare", "package bare\n");
    tHeld bare = Load("bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->BytecodeSize(), 0u);
    EXPECT_EQ(bare->Bytecode(), nullptr);
    EXPECT_EQ(bare->StringLiteralCount(), 0u);
    KcString name;
    EXPECT_FALSE(bare->LookupFunction(0u, name));
}

TEST_F(PackageTest, PackageFoundWithoutPackagesFolder)
{
    m_folder.WriteBytes("loose.pkg", AssembleQuillFile("package loose\n"));
    // The holder is a temporary, so the package is already released at the end of this statement.
    EXPECT_TRUE(Load("loose"));
}

TEST_F(PackageTest, TablesMayComeInAnyOrderAndTheirRecordsFollowThem)
{
    Write("lib", library_source);
    QuillPackage package = Assemble(R"(
package order
string "lit"
export go
    call lib.first 0
    newobject lib KcScriptSet
    Return
export stop
    Return
)");
    const std::vector<QuillChunk> c = QuillChunks(package);
    const char* const conforming[] = {"PKHD", "ITAB", "PIMP", "FIMP", "OIMP", "ETAB", "FEXP", "FEXP", "STAB", "CODE"};
    // The chunks are picked by position below, so their number and order are settled first.
    ASSERT_EQ(c.size(), std::size(conforming));
    for (std::size_t i = 0; i < c.size(); ++i)
        ASSERT_EQ(c[i].id, conforming[i]);
    const QuillChunk other{"XTRA", {1, 2, 3}};
    // A record before its table is never read: records are sought onwards.
    const QuillChunk decoy = QuillChunk{"FEXP", {}}.String("decoy").U32(0);
    // Code comes first and the header last, with chunks of an unknown type in between. The decoy
    // export stands before the export table and must stay invisible, while the two real exports
    // follow the table.
    WriteChunks("order", {c[9], c[8], decoy, c[5], other, c[6], c[7], c[1], c[2], other, c[3], other, c[4], c[0]});

    tHeld order = Load("order");
    ASSERT_TRUE(order);
    std::uint32_t value = 0;
    bool native = true;
    EXPECT_TRUE(order->LookupFunction(KcString("stop"), value, native));
    // The call takes 13 bytes, the object creation 5 and the first Return 1, which puts "stop" at
    // 19.
    EXPECT_EQ(value, 19u);
    EXPECT_FALSE(order->LookupFunction(KcString("decoy"), value, native));
    EXPECT_EQ(order->StringLiteral(0), "lit");
    // The functions and the object types of "lib" each make an entry of their own.
    EXPECT_EQ(order->DependencyCount(), 2u);
    EXPECT_EQ(order->Bytecode()[0], 21);
    EXPECT_EQ(WordAt(*order, 5), 1u);
    EXPECT_EQ(WordAt(*order, 14), 3u);
}

TEST_F(PackageTest, NativePackageComesFromTheLibraryOfItsName)
{
    KcPackage* native = KcPackage::Load(KcString("QTestNative"));
    ASSERT_NE(native, nullptr);
    // The library's package stays with the library whatever its holders do.
    m_live_before = LivePackageCount();
    // Counts are checked relative to this one, because the number of references held before the
    // test is not its business.
    const unsigned held = native->RefCount();
    EXPECT_EQ(KcPackage::Load(KcString("qtestnative")), native);
    EXPECT_EQ(native->RefCount(), held + 1);
    EXPECT_EQ(native->Name(), "qtestnative");
    EXPECT_FALSE(native->IsOwnedByHolders());
    EXPECT_EQ(native->BytecodeSize(), 0u);
    std::uint32_t index = 99;
    bool is_native = false;
    ASSERT_TRUE(native->LookupFunction(KcString("ArgCount"), index, is_native));
    // For a native function the lookup gives the position in the native table, not a bytecode
    // offset.
    EXPECT_EQ(index, 1u);
    EXPECT_TRUE(is_native);

    Write("caller", "package caller\nexport go\n call QTestNative.ArgCount 0\n Return\n");
    {
        tHeld caller = Load("caller");
        ASSERT_TRUE(caller);
        EXPECT_EQ(caller->Dependency(0), native);
        // Linking a call to a native target writes opcode 22, where a call to a compiled function
        // has 21.
        EXPECT_EQ(caller->Bytecode()[0], 22);
        EXPECT_EQ(WordAt(*caller, 5), 1u);
        EXPECT_EQ(native->RefCount(), held + 2);
    }
    EXPECT_EQ(native->RefCount(), held + 1);
    // One release for each of the two loads above. The library owns the package, so reaching 0
    // must not delete it.
    native->DecRefNoDelete();
    native->DecRefNoDelete();
    EXPECT_TRUE(IsLive("qtestnative"));
}

TEST_F(PackageTest, LinkingPatchesCallsWithDependencyIndexAndObjectsWithType)
{
    Write("lib", library_source);
    Write("other", "package other\nexport only\n Return\n");
    Write("main", R"(
package main
export main
    call other.only 0
    call lib.second 3
    start lib.first 1
    newobject lib a.KcScriptSet
    newobject lib KcScriptList
    Return
)");
    tHeld main = Load("main");
    ASSERT_TRUE(main);
    tHeld lib = Load("lib");
    tHeld other = Load("other");
    // "lib" has a record for its functions and one for its object types.
    ASSERT_EQ(main->DependencyCount(), 3u);
    EXPECT_EQ(main->Dependency(0), other.get());
    EXPECT_EQ(main->Dependency(1), lib.get());
    EXPECT_EQ(main->Dependency(2), lib.get());
    EXPECT_EQ(main->Dependency(3), nullptr);
    // Two entries in the dependency list of "main" and the holder above make three references.
    EXPECT_EQ(lib->RefCount(), 3u);

    // A call or start is 13 bytes long: an opcode, then the dependency index, the function's
    // offset and the argument count as words. The call of lib.second with 3 arguments stands at 13
    // and reads 21, 1, 3, 3, since "lib" is dependency 1 and "second" starts at 3.
    struct Site
    {
        std::uint32_t at;
        std::uint8_t opcode;
        std::uint32_t dependency, value, arguments;
    };
    for (const Site& site : {Site{0, 21, 0, 0, 0}, Site{13, 21, 1, 3, 3}, Site{26, 24, 1, 1, 1}}) {
        SCOPED_TRACE(site.at);
        EXPECT_EQ(main->Bytecode()[site.at], site.opcode);
        EXPECT_EQ(WordAt(*main, site.at + 1), site.dependency);
        EXPECT_EQ(WordAt(*main, site.at + 5), site.value);
        EXPECT_EQ(WordAt(*main, site.at + 9), site.arguments);
    }
    // The three calls end at 39, so the two creations stand at 39 and 44 with their operands one
    // byte further. The name may carry a prefix up to a dot: a.KcScriptSet links to 3, the same
    // value KcScriptSet has without one.
    EXPECT_EQ(WordAt(*main, 40), 3u);
    EXPECT_EQ(WordAt(*main, 45), 2u);
}

TEST_F(PackageTest, NativeExportsBecomeNativeCallsAndUnlinkEmptiesTheirEntries)
{
    auto* native = new KcPackage;
    native->SetName(KcString("natives"));
    // Takes index 0, so that the calls of "answer" must be patched with 1.
    native->RegisterNative("unused", NativeAnswer);
    native->RegisterNative("answer", NativeAnswer);
    Write("user", "package user\nexport go\n call natives.answer 0\n start natives.answer 2\n Return\n");
    tHeld user = Load("user");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Bytecode()[0], 22);
    EXPECT_EQ(user->Bytecode()[13], 25);
    EXPECT_EQ(WordAt(*user, 5), 1u);
    EXPECT_EQ(WordAt(*user, 18), 1u);
    // A new package starts without references; the call and the start share one dependency entry,
    // which holds the single reference.
    EXPECT_EQ(native->RefCount(), 1u);
    KcString name;
    ASSERT_TRUE(native->LookupFunction(1u, name));
    EXPECT_EQ(name, "answer");

    // The library of a native package may go first: the entry loses its
    // target but keeps its position.
    delete native;
    // Linked calls refer to dependencies by index, so removing the entry would shift the ones
    // after it.
    EXPECT_EQ(user->DependencyCount(), 1u);
    EXPECT_EQ(user->Dependency(0), nullptr);
}

TEST_F(PackageTest, NativeTableCallsByIndex)
{
    KcPackage native;
    native.RegisterNative("answer", NativeAnswer);
    native.RegisterNative("answer", NativeAnswer);
    std::uint32_t value = 0;
    bool is_native = false;
    ASSERT_TRUE(native.LookupFunction(KcString("answer"), value, is_native));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(is_native);
    EXPECT_EQ(native.NativeCount(), 2u);
    KcArgs args;
    // Index 2 is one past the table, so no native runs and the missing task is never needed.
    EXPECT_FALSE(native.CallNative(2, args, nullptr));
    EXPECT_EQ(args.ReturnValue().m_int, 0);
}

TEST_F(PackageTest, SystemAndOwnNameLoadNothingButTheirObjectsArePatched)
{
    // The imports are attached by hand to code that is already complete. A function site gives the
    // offset of the opcode, here 0, while an object site gives the offset of the operand:
    // NewObject stands at 13, so its site is 14.
    QuillPackage package = Assemble("package selfish\nexport go\n InternalCall 0 go 0\n NewObject 0\n Return\n");
    package.imports = {{"__system", {{"print", {0}}}, {{"sys.KcScriptString", {14}}}}, {"selfish", {{"go", {0}}}, {}}};
    package.has_imports = true;
    WriteChunks("selfish", QuillChunks(package));
    tHeld selfish = Load("selfish");
    ASSERT_TRUE(selfish);
    EXPECT_EQ(selfish->DependencyCount(), 0u);
    EXPECT_EQ(selfish->Bytecode()[0], 20) << "function sites stay as written";
    EXPECT_EQ(WordAt(*selfish, 1), 0u);
    // The operand was written as 0 and becomes 1, the value for KcScriptString, although
    // "__system" is never loaded as a package.
    EXPECT_EQ(WordAt(*selfish, 14), 1u);
}

// Calling its own function through an import of its own name reaches no
// package; the package says so and is refused.
TEST_F(PackageTest, CallingItsOwnFunctionThroughAnImportIsRefusedWithATrace)
{
    for (const char* call : {"call", "start"}) {
        Write("selfcall", std::string("package selfcall\nexport go\n ") + call + " selfcall.go 0\n Return\n");
        // Has to exist before the load to catch the line traced during it.
        const KcTraceCapture trace;
        EXPECT_FALSE(Load("selfcall")) << call;
        EXPECT_EQ(KDebugLastError(), unsigned(error_package_malformed)) << call;
        EXPECT_TRUE(trace.Contains(
            "LINKER: The package \"selfcall\" imports its own function \"go\", which only an internal call reaches"))
            << trace.Text().CString();
    }
}

TEST_F(PackageTest, FunctionAndObjectImportsOfOnePackageAddItTwice)
{
    Write("lib", library_source);
    Write("both", "package both\nexport go\n call lib.first 0\n newobject lib KcScriptSet\n Return\n");
    tHeld both = Load("both");
    ASSERT_TRUE(both);
    ASSERT_EQ(both->DependencyCount(), 2u);
    EXPECT_EQ(both->Dependency(0), both->Dependency(1));
    // Each entry holds a reference of its own, so the package goes only after both are released.
    EXPECT_EQ(both->Dependency(0)->RefCount(), 2u);
}

TEST_F(PackageTest, ImportsWithoutSitesLinkNothingTheyName)
{
    Write("lib", library_source);
    // "ghost" has no file and "lib" lacks "absent": neither is needed.
    Write("quiet", "package quiet\nimport ghost\nimport lib absent\n");
    tHeld quiet = Load("quiet");
    ASSERT_TRUE(quiet);
    // The entry for "lib" comes from a record that names a function, even though no code uses it.
    // "ghost" names nothing and is not even looked for; a try would have failed the load.
    ASSERT_EQ(quiet->DependencyCount(), 1u);
    EXPECT_EQ(quiet->Dependency(0)->Name(), "lib");
    EXPECT_FALSE(IsLive("ghost"));
}

TEST_F(PackageTest, FailedLinkReleasesWhatItLoaded)
{
    Write("lib", library_source);
    // The call of "lib" comes first, so "lib" is already loaded when the missing package ends the
    // linking.
    Write("halfway", "package halfway\nexport go\n call lib.first 0\n call nowhere.f 0\n Return\n");
    EXPECT_FALSE(Load("halfway"));
    EXPECT_EQ(KDebugLastError(), unsigned(error_package_dependency_failed));
    // The reference taken for the first import was the last one, so giving it back removes "lib"
    // again.
    EXPECT_FALSE(IsLive("lib"));
}

TEST_F(PackageTest, CyclicImportsFailInsteadOfRecursing)
{
    Write("cyca", "package cyca\nexport f\n call cycb.g 0\n Return\n");
    Write("cycb", "package cycb\nexport g\n call cycc.h 0\n Return\n");
    // Spelled in another case, so the cycle must be noticed by the same rule that finds packages
    // in any case.
    Write("cycc", "package cycc\nexport h\n call CycA.f 0\n Return\n");
    EXPECT_FALSE(Load("cyca"));
    EXPECT_EQ(KDebugLastError(), unsigned(error_package_dependency_failed));
    // Starting elsewhere in the cycle fails in the same way, which also shows that the first
    // failure left no half-loaded package to be found.
    EXPECT_FALSE(Load("cycb"));
    EXPECT_EQ(KDebugLastError(), unsigned(error_package_dependency_failed));
}

TEST_F(PackageTest, NamesOtherThanLettersDigitsAndUnderscoresAreRefused)
{
    // The file exists, so the refusal below comes from the name and not from a missing file.
    m_folder.WriteBytes("packages/sub/inner.pkg", AssembleQuillFile("package sub/inner\n"));
    Write("under_1", "package under_1\n");
    for (const char* name : {"sub/inner", "sub\\inner", "../packages/under_1", "under_1.x", "", "a b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(KcPackage::Load(KcString(name)), nullptr);
        EXPECT_FALSE(KcPackage::IsValidName(KcString(name)));
    }
    EXPECT_TRUE(Load("Under_1"));
    Write("reacher", "package reacher\nexport go\n call sub/inner.f 0\n Return\n");
    // Names in an import pass the same check as names given to Load, so the dependency fails.
    EXPECT_FALSE(Load("reacher"));
    EXPECT_EQ(KDebugLastError(), unsigned(error_package_dependency_failed));
}

TEST_F(PackageTest, FormatVersionsTwoAndThreeLoadAlike)
{
    for (const char* version : {"2", "3"}) {
        Write("versioned", std::string("package versioned ") + version + "\nexport go\n Return\n");
        // The temporary holder releases the package at once; a package still live would be found
        // by name and the second file never read.
        EXPECT_TRUE(Load("versioned")) << version;
    }
}

// Gives the first chunk with the id and fails the test when there is none.
std::vector<QuillChunk>::iterator FindChunk(std::vector<QuillChunk>& chunks, const char* id)
{
    auto it = chunks.begin();
    while (it != chunks.end() && it->id != id)
        ++it;
    EXPECT_NE(it, chunks.end()) << id;
    return it;
}

// One way to damage a package and the error it must give. The source is assembled first;
// edit_package then changes the assembled form, and edit_chunks the encoded chunks, for damage
// such as missing records or false counts. A null function leaves its step out.
struct BrokenCase
{
    const char* label;
    const char* source;
    unsigned code;
    void (*edit_package)(QuillPackage&) = nullptr;
    void (*edit_chunks)(std::vector<QuillChunk>&) = nullptr;
    const char* form_type = "PKG ";
};

const char* const plain = "package broken\nexport go\n Return\n";
const char* const calling = "package broken\nexport go\n call lib.first 0\n Return\n";
const char* const creating = "package broken\nexport go\n newobject lib KcScriptSet\n Return\n";

// Several cases miss by a single byte. The internal call is 13 bytes long and Return stands at 13,
// so its target 14 is just past the code. A call site at 2 needs bytes 2 to 14 of a 14-byte code,
// and an object site at 3 needs bytes 3 to 6 of a 6-byte one. Start 0 2 0 aims between the exports
// of "lib" at 1 and 3.
const BrokenCase broken_cases[] = {
    {"form of another type", plain, error_package_not_a_package, nullptr, nullptr, "PKGX"},
    {"header names another package", "package other\n", error_package_wrong_name},
    {"header name in capitals", "package Broken\n", error_package_wrong_name},
    {"no header", plain, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) { chunks.erase(FindChunk(chunks, "PKHD")); }},
    {"version 4", "package broken 4\n", error_package_version_too_new},
    {"version 1", "package broken 1\n", error_package_version_too_old},
    {"version 0", "package broken 0\n", error_package_version_too_old},
    {"header without version", plain, error_package_version_too_old, nullptr,
     [](std::vector<QuillChunk>& chunks) {
         *FindChunk(chunks, "PKHD") = QuillChunk{"PKHD", {}}.String("broken");
     }},
    {"import table longer than its records", calling, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) {
         *FindChunk(chunks, "ITAB") = QuillChunk{"ITAB", {}}.U32(2);
     }},
    {"import without a package name", calling, error_package_malformed,
     [](QuillPackage& package) { package.imports[0].package.clear(); }},
    {"function import chunk missing", calling, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) { chunks.erase(FindChunk(chunks, "FIMP")); }},
    {"object import chunk missing", creating, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) { chunks.erase(FindChunk(chunks, "OIMP")); }},
    {"export chunk missing", plain, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) { chunks.erase(FindChunk(chunks, "FEXP")); }},
    {"code shorter than its count", plain, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) {
         *FindChunk(chunks, "CODE") = QuillChunk{"CODE", {19}}.U32(100);
     }},
    {"more literals than bytes", plain, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) {
         // The count has no bytes behind it, so it must be compared with the chunk's size before
         // room is made for the literals. In the next case 0x40000000 sites of four bytes come to
         // 2 to the power of 32, which wraps to 0 in 32 bits, so a check by multiplying would let
         // them through.
         chunks.push_back(QuillChunk{"STAB", {}}.U32(0xFFFFFFFF));
     }},
    {"more fix-up sites than bytes", calling, error_package_malformed, nullptr,
     [](std::vector<QuillChunk>& chunks) {
         *FindChunk(chunks, "FIMP") = QuillChunk{"FIMP", {}}.String("first").U32(0x40000000).U32(0);
     }},
    {"dependency without a file", "package broken\nexport go\n call nowhere.f 0\n Return\n",
     error_package_dependency_failed},
    {"dependency lacks the function", "package broken\nexport go\n call lib.third 0\n Return\n",
     error_package_function_not_exported},
    {"object type of another class", "package broken\nexport go\n newobject lib a.KcScriptThing\n Return\n",
     error_package_not_script_object},
    {"object type in lower case", "package broken\nexport go\n newobject lib kcscriptset\n Return\n",
     error_package_not_script_object},
    {"call site past the code", calling, error_package_malformed,
     [](QuillPackage& package) { package.imports[0].functions[0].sites[0] = 2; }},
    {"object site past the code", creating, error_package_malformed,
     [](QuillPackage& package) { package.imports[0].objects[0].sites[0] = 3; }},
    {"jump past the code", "package broken\nexport go\n Goto 1000\n", error_package_malformed},
    {"jump into an operand", "package broken\nexport go\n GoTrue 2\n Return\n", error_package_malformed},
    {"internal call past the code", "package broken\nexport go\n InternalCall 0 14 0\n Return\n",
     error_package_malformed},
    {"timed jump past the code", "package broken\nexport go\n TimedJump 21 0 1.5\n Return\n", error_package_malformed},
    {"developer jump past the code", "package broken\nexport go\n GoNotDeveloper 6\n Return\n",
     error_package_malformed},
    {"call of a dependency that is not linked", "package broken\nexport go\n Call 0 1 0\n Return\n",
     error_package_malformed},
    {"native call of a dependency that is not linked",
     "package broken\nimport lib first\nexport go\n NativeCall 1 0 0\n Return\n", error_package_malformed},
    {"call into a dependency between its functions",
     "package broken\nimport lib first\nexport go\n Start 0 2 0\n Return\n", error_package_malformed},
    {"export past the code", plain, error_package_malformed,
     [](QuillPackage& package) { package.exports[0].offset = 1; }},
    {"export into an operand", "package broken\nexport go\n Goto go\n", error_package_malformed,
     [](QuillPackage& package) { package.exports[0].offset = 3; }},
    {"last instruction cut short", "package broken\nexport go\n byte 8 1 2\n", error_package_malformed},
};

TEST_F(PackageTest, DamagedPackagesAreRefusedWithTheirCode)
{
    // Several cases link to "lib" before or at their damage; without its file they would fail with
    // the dependency error instead.
    Write("lib", library_source);
    for (const BrokenCase& broken : broken_cases) {
        SCOPED_TRACE(broken.label);
        QuillPackage package = Assemble(broken.source);
        if (broken.edit_package)
            broken.edit_package(package);
        // The chunks are encoded from the package, so changes to the package have to come before
        // this step.
        std::vector<QuillChunk> chunks = QuillChunks(package);
        if (broken.edit_chunks)
            broken.edit_chunks(chunks);
        WriteChunks("broken", chunks, broken.form_type);
        KDebugLastError();
        EXPECT_EQ(KcPackage::Load(KcString("broken")), nullptr);
        EXPECT_EQ(KDebugLastError(), broken.code);
        // Checked for each case, so that a refused package which keeps itself or "lib" alive is
        // reported under its own label.
        EXPECT_EQ(LivePackageCount(), m_live_before);
    }
}

TEST_F(PackageTest, FileThatIsNoFormOrMissingFailsWithoutPackageCode)
{
    m_folder.WriteBytes("packages/junk.pkg", "not a form at all");
    EXPECT_FALSE(Load("junk"));
    EXPECT_EQ(KDebugLastError(), unsigned(error_iff_not_a_form));
    // A form without chunks does not open.
    WriteChunks("hollow", {});
    EXPECT_FALSE(Load("hollow"));
    const unsigned hollow_code = KDebugLastError();
    // The package errors are taken to lie from 0x60000 to 0x6FFFF; a file that cannot be opened as
    // a form must fail with a code from outside that range.
    EXPECT_TRUE(hollow_code < 0x60000u || hollow_code > 0x6FFFFu) << std::hex << hollow_code;
    EXPECT_FALSE(Load("absent"));
    const unsigned code = KDebugLastError();
    EXPECT_TRUE(code < 0x60000u || code > 0x6FFFFu);
}

}  // namespace
