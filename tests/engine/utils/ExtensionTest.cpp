/*
 * Exercises loading and unloading of extension libraries at three levels: the class registry,
 * KcDynamicLibrary and the native loader beneath. Whether a library is really present is read from
 * the process's own memory map under /proc, not from the registry, which ties these tests to
 * Linux. The fixtures require both test libraries to be unmapped before and after each test, so a
 * test must balance its loads with unloads and delete its objects before the last unload.
 */
#include "engine/utils/Extension.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/utils/Debug.h"
#include "engine/utils/DynamicLibrary.h"
#include "engine/utils/Message.h"
#include "engine/utils/NativeDynamicLibrary.h"
#include "engine/utils/Object.h"

namespace fs = std::filesystem;

// A local object that may bear an extension's name.
class TestNamedThing : public KcObject
{
    KM_DECLARE_CLASS(TestNamedThing);
};

KM_DEFINE_CLASS(TestNamedThing, KcObject);

namespace
{
// Has to match the ID that testext2 registers: the message is known while that library is loaded
// and unknown once it is unloaded.
constexpr unsigned test_ping_id = 0x7E0001;

KcRegistry& TheRegistry()
{
    return KcRegistry::Instance();
}

// Whether the library file is mapped into this process.
bool IsMapped(const std::string& file)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The file name ends a maps line, so only the tail is compared: for libtestext.so, 13
        // characters, that is the last 14 including the slash. The slash stops a longer name with
        // the same ending from matching, and the size check keeps the start offset from wrapping
        // below zero.
        if (line.size() >= file.size() + 1 &&
            line.compare(line.size() - file.size() - 1, std::string::npos, "/" + file) == 0) {
            return true;
        }
    }
    return false;
}

// Taken from the running executable, so the test libraries are found whatever the working
// directory is.
fs::path BinaryFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

class ExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KDebugLastError();
        // A fatal failure here skips the test body, since a library left over from an earlier test
        // would make its mapping checks meaningless. TearDown uses the non-fatal form so that both
        // libraries are reported.
        ASSERT_FALSE(IsMapped("libtestext.so"));
        ASSERT_FALSE(IsMapped("libtestext2.so"));
    }
    void TearDown() override
    {
        EXPECT_FALSE(IsMapped("libtestext.so"));
        EXPECT_FALSE(IsMapped("libtestext2.so"));
    }
};

// A folder of its own that the loader searches while the test runs.
class SearchFolderTest : public ExtensionTest
{
protected:
    void SetUp() override
    {
        ExtensionTest::SetUp();
        // The process ID keeps test processes that run at the same time out of each other's
        // folder.
        m_folder = fs::temp_directory_path() / ("tarn-extensions-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the loader is pointed elsewhere before the folder is deleted,
        // and the base class checks the mappings last.
        KnDynamicLibraryWin32::SetSearchFolder("");
        fs::remove_all(m_folder);
        ExtensionTest::TearDown();
    }

    fs::path m_folder;
};

TEST_F(ExtensionTest, CreatingAQualifiedClassLoadsItsExtensionOnce)
{
    // Receives the part of the qualified name before the dot; the class itself is registered under
    // the part after it.
    KcString extension;
    KcObject* first = TheRegistry().CreateInstance("testext.TestDerived", &extension);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(extension, "testext");
    EXPECT_STREQ(first->ClassName(), "TestDerived");
    EXPECT_TRUE(IsMapped("libtestext.so"));

    // The library registered the class before its base; both are linked now.
    const KcClass* derived = TheRegistry().FindClass("TestDerived");
    const KcClass* base = TheRegistry().FindClass("TestBase");
    ASSERT_NE(derived, nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(derived->BaseClass(), base);
    EXPECT_EQ(base->BaseClass(), KcObject::StaticClass());
    EXPECT_NE(derived->Extension(), nullptr);
    EXPECT_EQ(base->Extension(), derived->Extension());
    EXPECT_EQ(first->Property("level").Int(), 1);
    EXPECT_TRUE(first->IsKindOf(base->ID()));

    // The second creation finds the class and takes no reference.
    KcString again;
    KcObject* second = TheRegistry().CreateInstance("testext.TestDerived", &again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(again, "testext");
    delete first;
    delete second;

    // One unload is enough although two objects were created, which shows that only the first
    // creation took a reference. Both objects must be deleted by now, or the library would stay
    // mapped.
    TheRegistry().UnloadExtension("testext");
    EXPECT_FALSE(IsMapped("libtestext.so"));
    EXPECT_FALSE(TheRegistry().IsClass("TestDerived"));
    EXPECT_FALSE(TheRegistry().IsClass("TestBase"));
}

TEST_F(ExtensionTest, EachLoadTakesAReference)
{
    ASSERT_TRUE(TheRegistry().LoadExtension("testext"));
    ASSERT_TRUE(TheRegistry().LoadExtension("testext"));
    TheRegistry().UnloadExtension("testext");
    EXPECT_TRUE(IsMapped("libtestext.so"));
    EXPECT_TRUE(TheRegistry().IsClass("TestDerived"));
    TheRegistry().UnloadExtension("testext");
    EXPECT_FALSE(IsMapped("libtestext.so"));
    // The count is already at zero here, and the next name was never loaded. Both calls have to
    // return without doing harm, and TearDown confirms the library stays unmapped.
    TheRegistry().UnloadExtension("testext");
    TheRegistry().UnloadExtension("never_loaded");
}

TEST_F(ExtensionTest, ALiveInstanceKeepsTheLibraryUntilTheNextUnload)
{
    ASSERT_TRUE(TheRegistry().LoadExtension("testext"));
    KcObject* object = TheRegistry().CreateInstance("TestDerived");
    ASSERT_NE(object, nullptr);
    TheRegistry().UnloadExtension("testext");
    EXPECT_TRUE(IsMapped("libtestext.so"));
    // The reference is already gone and only the live object holds the library, so asking again
    // changes nothing. It takes another unload after the delete to release it.
    TheRegistry().UnloadExtension("testext");
    EXPECT_TRUE(IsMapped("libtestext.so"));
    EXPECT_TRUE(TheRegistry().IsClass("TestDerived"));

    delete object;
    TheRegistry().UnloadExtension("testext");
    EXPECT_FALSE(IsMapped("libtestext.so"));
}

TEST_F(ExtensionTest, ReloadingGivesTheSameClassIds)
{
    ASSERT_TRUE(TheRegistry().LoadExtension("testext"));
    const unsigned derived = TheRegistry().IDFromName("TestDerived");
    const unsigned base = TheRegistry().IDFromName("TestBase");
    const KcClass* record = TheRegistry().FindClass("TestDerived");
    TheRegistry().UnloadExtension("testext");
    EXPECT_FALSE(TheRegistry().IsClass(derived));
    // Reads the record after its library is gone, so records must outlive the library that
    // registered them. Unloading only detaches the record; the reload fills in the same one under
    // the same ID.
    EXPECT_EQ(record->Extension(), nullptr);

    ASSERT_TRUE(TheRegistry().LoadExtension("testext"));
    EXPECT_EQ(TheRegistry().IDFromName("TestDerived"), derived);
    EXPECT_EQ(TheRegistry().IDFromName("TestBase"), base);
    EXPECT_EQ(TheRegistry().FindClass("TestDerived"), record);
    EXPECT_EQ(record->BaseClass(), TheRegistry().FindClass("TestBase"));
    TheRegistry().UnloadExtension("testext");
}

TEST_F(ExtensionTest, AnObjectBearingTheNameStandsInForTheExtension)
{
    TestNamedThing thing;
    thing.SetName("testext");
    EXPECT_TRUE(TheRegistry().LoadExtension("testext"));
    EXPECT_FALSE(IsMapped("libtestext.so"));
    // No library stands behind the name, so the unload must cope with having nothing to release.
    TheRegistry().UnloadExtension("testext");
}

TEST_F(ExtensionTest, NamesMapToLowerCaseFiles)
{
    ASSERT_TRUE(TheRegistry().LoadExtension("TestExt2"));
    EXPECT_TRUE(IsMapped("libtestext2.so"));
    TheRegistry().UnloadExtension("TestExt2");
}

TEST_F(ExtensionTest, AFailedLoadReportsOnlyTheLoader)
{
    // Both the library and the class are missing here, yet the last error must be the loader's,
    // the same one a direct load gives below.
    EXPECT_EQ(TheRegistry().CreateInstance("nosuchlibrary.TestDerived"), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x10065u);
    EXPECT_FALSE(TheRegistry().LoadExtension("nosuchlibrary"));
    EXPECT_EQ(KDebugLastError(), 0x10065u);
}

TEST_F(SearchFolderTest, NamesOtherThanWordsNeverReachTheLoader)
{
    // What an unchecked name would reach: <folder>/libsub/testext.so.
    fs::create_directories(m_folder / "libsub");
    fs::copy_file(BinaryFolder() / "libtestext2.so", m_folder / "libsub" / "testext.so");
    KnDynamicLibraryWin32::SetSearchFolder(m_folder.c_str());

    // Each name breaks the rule in its own way: a path separator, no characters, a dot, a space
    // inside or at the end, or a byte outside ASCII. The hex escape ends at the s, which is not a
    // hex digit.
    const char* names[] = {"sub/testext", "", "../bin/testext", "testext.so", "test ext", "testext2 ", "t\xe9st"};
    for (const char* name : names) {
        EXPECT_FALSE(TheRegistry().LoadExtension(name)) << name;
        EXPECT_EQ(KDebugLastError(), 0x10065u) << name;
    }
    // TestOther comes from testext2, whose file was planted under the other name, so finding the
    // class would prove that the planted file had been loaded.
    EXPECT_FALSE(TheRegistry().IsClass("TestOther"));
}

TEST_F(SearchFolderTest, TheExtraFolderIsSearchedAfterTheEngineFolder)
{
    fs::copy_file(BinaryFolder() / "libtestext2.so", m_folder / "libtestcopy.so");
    // The file is already in place, so this failure and the success below differ only in the
    // search folder being set.
    EXPECT_FALSE(TheRegistry().LoadExtension("testcopy"));
    KnDynamicLibraryWin32::SetSearchFolder(m_folder.c_str());
    ASSERT_TRUE(TheRegistry().LoadExtension("testcopy"));
    EXPECT_TRUE(TheRegistry().IsClass("TestOther"));
    TheRegistry().UnloadExtension("testcopy");
    // The fixture looks only for the two usual libraries, so the copy needs a check of its own.
    EXPECT_FALSE(IsMapped("libtestcopy.so"));
}

TEST_F(ExtensionTest, MessagesOfAnExtensionReachObjectsOfAnother)
{
    ASSERT_TRUE(TheRegistry().LoadExtension("testext"));
    ASSERT_TRUE(TheRegistry().LoadExtension("testext2"));
    ASSERT_TRUE(KcMessageRegistry::Instance().IsMessage(test_ping_id));
    KcObject* object = TheRegistry().CreateInstance("TestDerived");
    ASSERT_NE(object, nullptr);
    {
        // The inner scope releases the message before testext2, which supplies its class, is
        // unloaded.
        KcPtr<KmBase> ping(KcMessageRegistry::Instance().CreateMessage(test_ping_id));
        ASSERT_TRUE(ping);
        EXPECT_TRUE(ping->IsKindOf(0x10001));
        TheRegistry().DispatchMessage(object->ID(), ping);
    }
    // The receiver comes from testext and the message from testext2; these properties show that
    // exactly one message arrived, and which.
    EXPECT_EQ(object->Property("messages").Int(), 1);
    EXPECT_EQ(object->Property("last_message").Int(), static_cast<int>(test_ping_id));
    delete object;

    TheRegistry().UnloadExtension("testext2");
    EXPECT_FALSE(KcMessageRegistry::Instance().IsMessage(test_ping_id));
    TheRegistry().UnloadExtension("testext");
}

TEST_F(ExtensionTest, ALibraryFindsFunctionsAndCopiesUnloadIndependently)
{
    // A library object with nothing loaded returns null and leaves no error, whereas the native
    // loader, tested further down, reports one for the same request.
    KcDynamicLibrary library;
    EXPECT_EQ(library.GetFunctionAddress("TestExtAnswer"), nullptr);
    EXPECT_EQ(KDebugLastError(), 0u);
    ASSERT_TRUE(library.Load("testext"));
    // Loaded outside the registry's extensions, its classes have no extension.
    EXPECT_EQ(TheRegistry().FindClass("TestDerived")->Extension(), nullptr);

    auto answer = reinterpret_cast<int (*)()>(library.GetFunctionAddress("TestExtAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.GetFunctionAddress(""), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x10001u);
    EXPECT_EQ(library.GetFunctionAddress("Missing"), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x10066u);

    // Three objects now hold the library, each with its own claim. Unloading two leaves it mapped,
    // and the function can still be looked up and called through the third.
    KcDynamicLibrary copy(library);
    KcDynamicLibrary assigned;
    assigned = copy;
    ASSERT_TRUE(copy.IsLoaded());
    ASSERT_TRUE(assigned.IsLoaded());
    library.Unload();
    copy.Unload();
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_TRUE(IsMapped("libtestext.so"));
    answer = reinterpret_cast<int (*)()>(assigned.GetFunctionAddress("TestExtAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // Assigning an unloaded object makes the target give up what it held. That was the last claim,
    // so the file is unmapped.
    assigned = library;
    EXPECT_FALSE(assigned.IsLoaded());
    EXPECT_FALSE(IsMapped("libtestext.so"));
}

TEST_F(ExtensionTest, TheNativeLoaderReportsEachFailure)
{
    KnDynamicLibraryWin32 native;
    native.Unload();
    EXPECT_EQ(KDebugLastError(), 0x10002u);
    EXPECT_EQ(native.GetFunctionAddress("TestExtAnswer"), nullptr);
    EXPECT_EQ(KDebugLastError(), 0x10002u);
    EXPECT_FALSE(native.Load("nosuchlibrary"));
    EXPECT_EQ(KDebugLastError(), 0x10065u);
    KnDynamicLibraryWin32 copy(native);
    EXPECT_FALSE(copy.IsLoaded());
    EXPECT_EQ(KDebugLastError(), 0u);
}
}  // namespace
