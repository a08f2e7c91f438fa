/*
 * Tests how a resource manager turns request strings into files, objects and cache entries,
 * working on real files in a temporary tree. The fixture makes that tree the working directory,
 * creates a fresh manager and offers helpers that write plain, LZO-packed and zipped files. Found
 * shows which file a request leads to, and most files contain a text naming their own place, so a
 * comparison tells which candidate won. Loaded goes through the cache to RMTestResource, whose
 * counters show what was loaded again or freed. The working directory and these counters belong to
 * the whole process, so the tests need to run one after another.
 */
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/Resource.h"
#include "engine/utils/Random.h"

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(KiFile* file)
{
    // A missing or unopened file reads as empty text, the same as an empty file. Found therefore
    // tests for null itself before it calls this.
    if (!file || !file->IsOpen())
        return std::string();
    std::string content(file->Size(), '\0');
    file->Read(content.data(), static_cast<unsigned>(content.size()));
    return content;
}

// Holds the content of the file it was loaded from, and counts its living
// instances so that tests can see what a purge freed.
class RMTestResource : public KiResource
{
    KM_DECLARE_CLASS(RMTestResource);

    RMTestResource() { ++s_alive; }
    ~RMTestResource() override { --s_alive; }

    // Counts the attempt before anything can fail, so that loads without a file are counted too.
    // It returns false without an open file, and the tests then expect the content set by Default.
    bool Load(KiFile* file) override
    {
        ++m_loads;
        // Runs in the middle of a load, before the content is replaced, so a test can purge from
        // inside it.
        if (s_on_load)
            s_on_load();
        m_content = ReadAll(file);
        return file && file->IsOpen();
    }

    void Default() override { m_content = "<class default>"; }

    std::string m_content;
    int m_loads = 0;
    // Counts as a reference to another resource, which lets a test build chains that hold each
    // other.
    KcPtr<KiResource> m_p_held;

    static int s_alive;
    static std::function<void()> s_on_load;
};

int RMTestResource::s_alive = 0;
std::function<void()> RMTestResource::s_on_load;

KM_DEFINE_CLASS(RMTestResource, KiResource);

// Registered, but no resource.
class RMTestPlain : public KcObject
{
    KM_DECLARE_CLASS(RMTestPlain);
};

KM_DEFINE_CLASS(RMTestPlain, KcObject);

// What object templates make.
class RMTestThing : public KcObject
{
    KM_DECLARE_CLASS(RMTestThing);
    KM_DECLARE_PROPERTIES()

    int m_health = 1;
    // The starting values 1 and "none" differ from those in the test template, 7 and "hello", so a
    // property that was not applied would show.
    KcString m_label = "none";
};

KM_DEFINE_CLASS(RMTestThing, KcObject);
KM_BEGIN_PROPERTIES(RMTestThing)
KM_PROPERTY(RMTestThing, m_health, "health", KtInt, 3), KM_PROPERTY(RMTestThing, m_label, "label", KtString, 3),
    KM_END_PROPERTIES(RMTestThing, KcObject);

// The engine's 15-bit generator: state * 214013 + 2531011, bits 16 to 30.
unsigned FirstDraw(std::uint32_t seed)
{
    // Seed 1 gives 214013 + 2531011 = 2745024, and shifted right by 16 that is 41. The arithmetic
    // wraps modulo 2^32, and the result lies between 0 and 32767.
    return ((seed * 214013u + 2531011u) >> 16) & 0x7FFF;
}

// The seed whose first draw is draw: the step is inverted modulo 2^32
// (Newton's iteration doubles the correct low bits of the inverse each time).
std::uint32_t SeedForFirstDraw(unsigned draw)
{
    // An odd number is its own inverse modulo 8, so the start already has 3 correct bits. The
    // rounds raise this to 6, 12, 24 and 48, past the 32 needed, and the fifth changes nothing.
    std::uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    // Takes draw << 16 as the state after the step and undoes the addition, then the
    // multiplication. draw must be below 32768, because FirstDraw masks off bit 31.
    return ((static_cast<std::uint32_t>(draw) << 16) - 2531011u) * inverse;
}

typedef std::vector<std::pair<std::string, std::string>> tMembers;

// A fresh manager per test over a tree under a temporary folder, entered as
// the working directory. Its search list is "first" (configured), ".", and
// whatever a test adds.
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder.Path("root"));
        // Stored before the change, since TearDown has to go back to it.
        m_previous = fs::current_path();
        fs::current_path(m_folder.Path("root"));
        m_manager = static_cast<KcResourceManager*>(KcResourceManager::CreateInstance());
        m_manager->SetProperty("search_paths[0]", KcValue(KcString("first")));
        // The order of the extensions is the search order, so txt is tried before dat. The
        // capitals check that an extension is matched without regard to case.
        m_manager->RegisterResourceClass(RMTestResource::StaticClassID(), "testres", "TXT;dat");
        ASSERT_TRUE(m_manager->Initialise());
        // Tests compare with this count instead of 0, so instances that existed before the test do
        // no harm.
        m_alive_before = RMTestResource::s_alive;
    }

    void TearDown() override
    {
        // The hook captures the test and uses its manager, so it is removed before the manager
        // ends.
        RMTestResource::s_on_load = nullptr;
        m_manager->Terminate();
        delete m_manager;
        EXPECT_EQ(RMTestResource::s_alive, m_alive_before) << "every resource goes with its manager's purges";
        // Leaves the temporary tree before m_folder, a member of the fixture, is destroyed.
        fs::current_path(m_previous);
    }

    std::string InRoot(const std::string& relative) const { return m_folder.Path("root/" + relative); }

    void Write(const std::string& relative, const std::string& content) const
    {
        m_folder.WriteBytes("root/" + relative, content);
    }

    void WriteLZO(const std::string& relative, const std::string& content) const
    {
        // The unpacked copy lies beside root, outside the search directories, so no request can
        // find it in place of the packed file.
        m_folder.WriteBytes("plain.tmp", content);
        fs::create_directories(fs::path(InRoot(relative)).parent_path());
        // The tool is expected in the folder of the test program. That folder is read from
        // /proc/self/exe because the working directory has been changed by now.
        const std::string tool = (fs::read_symlink("/proc/self/exe").parent_path() / "lzotool").string();
        ASSERT_TRUE(KShellSucceeds(KShellQuoted(tool) + " pack " + KShellQuoted(m_folder.Path("plain.tmp")) + " " +
                                   KShellQuoted(InRoot(relative))));
    }

    // Members go in in the order given, which is their directory order.
    void WriteZip(const std::string& archive, const tMembers& members) const
    {
        fs::remove_all(m_folder.Path("stage"));
        std::string names;
        for (const auto& [name, content] : members) {
            m_folder.WriteBytes("stage/" + name, content);
            names += " " + KShellQuoted(name);
        }
        fs::create_directories(fs::path(InRoot(archive)).parent_path());
        // zip adds to an archive that already exists, so an older one must go first. The members
        // are named relative to the stage folder, and -D leaves out entries for directories.
        fs::remove(InRoot(archive));
        ASSERT_TRUE(KShellSucceeds("cd " + KShellQuoted(m_folder.Path("stage")) + " && zip -q -X -D " +
                                   KShellQuoted(InRoot(archive)) + names));
    }

    std::string Found(const KcString& request) const
    {
        KiFile* file = m_manager->FindFile(request);
        const std::string content = file ? ReadAll(file) : "<none>";
        delete file;
        return content;
    }

    RMTestResource* Load(const KcString& request) const
    {
        // The object stays with the manager, so it is not deleted here. The plain pointer does not
        // hold it either: a purge can free it while a test still has the pointer.
        return dynamic_cast<RMTestResource*>(m_manager->Load(request));
    }

    std::string Loaded(const KcString& request) const
    {
        RMTestResource* resource = Load(request);
        return resource ? resource->m_content : "<null>";
    }

    KcTempFolder m_folder;
    fs::path m_previous;
    KcResourceManager* m_manager = nullptr;
    int m_alive_before = 0;
};

TEST(ResourceRequest, NormalisesCaseSeparatorsBlanksAndColons)
{
    const std::pair<const char*, const char*> cases[] = {
        {"INI:\\Scripts\\Foo", "ini:/scripts/foo"},
        {"ini :/x", "ini:/x"},
        {"tex ture:/x", "texture:/x"},
        {"texture||images|gui|gui", "texture:/images/gui/gui"},
        {"a:b:c:d", "a:b:c"},
        {"::Sound:::/Audio/Ping:Loud", "sound:/audio/ping:loud"},
        {"html:\\\\html\\\\credits", "html://html//credits"},
    };
    for (const auto& [request, expected] : cases) {
        KcString normalised;
        EXPECT_TRUE(KcResourceManager::NormaliseRequest(request, normalised)) << request;
        EXPECT_EQ(std::string(normalised), expected) << request;
    }
    // A type and a path must both remain: "ini:::" has no path and ":/x" has no type.
    for (const char* request : {"ini:", ":/x", "", "ini", "ini:::", "|"}) {
        KcString normalised = "untouched";
        EXPECT_FALSE(KcResourceManager::NormaliseRequest(request, normalised)) << request;
    }
}

TEST_F(ResourceManagerTest, TypeIsThatOfTheNormalisedRequestAndRaisesNothing)
{
    EXPECT_EQ(std::string(m_manager->Type("Tex Ture|images|gui")), "texture");
    // A malformed request gives an empty type quietly, while the operations on requests raise an
    // error for it.
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(m_manager->Type("ini:").IsEmpty()); }), 0u);
}

TEST_F(ResourceManagerTest, RequestsFindTheFileTheSearchOrderChooses)
{
    Write("first/loose/plain.txt", "configured plain");
    Write("loose/plain.txt", "working plain");
    Write("loose/other.txt", "working other");
    Write("Cased/Mixed.TXT", "mixed case on disk");
    Write("packed/a.txt", "plain a");
    // Within one extension the packed file comes first. Across extensions the order of
    // registration decides, so a packed dat would not pass a plain txt.
    WriteLZO("packed/a.txt.lzo", "packed a, preferred to its plain sibling");
    Write("ext/both.txt", "both txt");
    Write("ext/both.dat", "both dat");
    Write("ext/second.dat", "second dat");
    WriteLZO("ext/second.dat.lzo", "second dat lzo");
    Write("ext/datonly.dat", "dat only");
    Write("conf/settings.ini", "ini settings");
    Write("both/x.txt", "working x");
    Write("data/both/x.txt", "data x");
    WriteZip("data/solo.zip", {{"b.txt", "b of data/solo.zip"}});
    WriteZip("data.zip", {{"only/b.txt", "only/b of data.zip"}});
    WriteZip("deep.zip", {{"er/c.dat", "er/c of deep.zip"}});
    // Added paths come last, after "first" and ".", so "working x" wins over "data x".
    m_manager->AddSearchPath("data");

    // A third part such as "with parameters" plays no role in finding the file. A type with no
    // registered class serves as the extension itself: ini finds settings.ini, and csv finds
    // nothing because there is no plain.csv.
    const std::pair<const char*, const char*> cases[] = {
        {"testres:/loose/plain", "configured plain"},
        {"testres:/loose/plain:with parameters", "configured plain"},
        {"TESTRES:\\LOOSE\\Other", "working other"},
        {"testres:/cased/mixed", "mixed case on disk"},
        {"testres:/packed/a", "packed a, preferred to its plain sibling"},
        {"testres:/ext/both", "both txt"},
        {"testres:/ext/second", "second dat lzo"},
        {"testres:/ext/datonly", "dat only"},
        {"ini:/conf/settings", "ini settings"},
        {"testres:/both/x", "working x"},
        {"testres:/solo/b", "b of data/solo.zip"},
        {"testres||solo|b", "b of data/solo.zip"},
        {"testres:/only/b", "only/b of data.zip"},
        {"testres:/deep/er/c", "er/c of deep.zip"},
        {"testres:/loose/absent", "<none>"},
        {"csv:/loose/plain", "<none>"},
    };
    for (const auto& [request, expected] : cases)
        EXPECT_EQ(Found(request), expected) << request;
}

// Each candidate is removed once found, so the next one in the order shows.
TEST_F(ResourceManagerTest, LooseFilesComeBeforeArchivesUpTheDirectoryChain)
{
    WriteLZO("images/gui/gui.txt.lzo", "./images/gui/gui.txt.lzo");
    Write("images/gui/gui.txt", "./images/gui/gui.txt");
    WriteLZO("images/gui/gui.dat.lzo", "./images/gui/gui.dat.lzo");
    Write("images/gui/gui.dat", "./images/gui/gui.dat");
    WriteZip("images/gui.zip",
             {{"gui.txt", "gui.txt in ./images/gui.zip"}, {"gui.dat", "gui.dat in ./images/gui.zip"}});
    // The dat member stands first in this archive, yet txt is expected first: the extensions
    // decide, not the order in the directory.
    WriteZip("images.zip",
             {{"gui/gui.dat", "gui/gui.dat in ./images.zip"}, {"gui/gui.txt", "gui/gui.txt in ./images.zip"}});
    // The name is the search directory "." followed by ".zip", the last archive on the way up, and
    // its members carry the full path of the request.
    WriteZip("..zip", {{"images/gui/gui.dat", "images/gui/gui.dat in ..zip"},
                       {"images/gui/gui.txt", "images/gui/gui.txt in ..zip"}});
    Write("data/images/gui/gui.txt", "data/images/gui/gui.txt");
    m_manager->AddSearchPath("data");

    auto remove_file = [this](const std::string& name) { return [this, name] { fs::remove(InRoot(name)); }; };
    // Whether zip succeeded is not checked here; a member left behind would be found again and
    // fail the next comparison.
    auto remove_member = [this](const std::string& archive, const std::string& member) {
        return [this, archive, member] {
            KShellSucceeds("zip -q -d " + KShellQuoted(InRoot(archive)) + " " + KShellQuoted(member) +
                           " >/dev/null 2>&1");
        };
    };
    // All loose files of one search directory come first, then its archives from the innermost
    // folder outwards, and only then the next search directory. The functions merely describe the
    // removals; the loop runs each one after its candidate was found.
    const std::vector<std::pair<std::string, std::function<void()>>> order = {
        {"./images/gui/gui.txt.lzo", remove_file("images/gui/gui.txt.lzo")},
        {"./images/gui/gui.txt", remove_file("images/gui/gui.txt")},
        {"./images/gui/gui.dat.lzo", remove_file("images/gui/gui.dat.lzo")},
        {"./images/gui/gui.dat", remove_file("images/gui/gui.dat")},
        {"gui.txt in ./images/gui.zip", remove_member("images/gui.zip", "gui.txt")},
        {"gui.dat in ./images/gui.zip", remove_member("images/gui.zip", "gui.dat")},
        {"gui/gui.txt in ./images.zip", remove_member("images.zip", "gui/gui.txt")},
        {"gui/gui.dat in ./images.zip", remove_member("images.zip", "gui/gui.dat")},
        {"images/gui/gui.txt in ..zip", remove_member("..zip", "images/gui/gui.txt")},
        {"images/gui/gui.dat in ..zip", remove_member("..zip", "images/gui/gui.dat")},
        {"data/images/gui/gui.txt", remove_file("data/images/gui/gui.txt")},
        {"<none>", [] {}},
    };
    for (const auto& [expected, remove] : order) {
        EXPECT_EQ(Found("testres:/images/gui/gui"), expected);
        remove();
        // The open archive keeps the directory it read; a purge lets go of it.
        m_manager->Purge();
    }
}

TEST_F(ResourceManagerTest, WithoutItsDirectoryARequestIsFoundInTheArchivesAlone)
{
    WriteZip("walk/a.zip", {{"b.txt", "b.txt in walk/a.zip"}});
    EXPECT_EQ(Found("testres:/walk/a/b"), "b.txt in walk/a.zip");
    // Confirms the premise that no folder walk/a exists, so the archive is reached without one.
    EXPECT_FALSE(fs::exists(InRoot("walk/a")));
}

// A search directory spelt the Windows way is split at its '\' once the
// walk up from the request has passed its last '/'.
TEST_F(ResourceManagerTest, TheArchiveWalkCrossesASearchDirectorySpeltWithBackslashes)
{
    WriteZip("data/deep/walk.zip", {{"one.txt", "one in data/deep/walk.zip"}});
    WriteZip("data.zip", {{"Deep/walk/two.txt", "two in data.zip"}});
    // For walk/two the archive name is shortened until it is data.zip, and the part cut off
    // becomes the member name Deep/walk/two.txt. The spelling differs from the files on disk in
    // case as well.
    m_manager->AddSearchPath("Data\\Deep");
    EXPECT_EQ(Found("testres:/walk/one"), "one in data/deep/walk.zip");
    EXPECT_EQ(Found("testres:/walk/two"), "two in data.zip");
    EXPECT_EQ(Found("testres:/walk/three"), "<none>");
}

TEST_F(ResourceManagerTest, AnArchiveThatDoesNotOpenHasNoMembers)
{
    // This file lies in ".", which is searched before data. The failure to open it must not end
    // the search.
    Write("broken.zip", "PK this is no archive at all");
    Write("data/broken/x.txt", "data x");
    m_manager->AddSearchPath("data");
    EXPECT_EQ(Found("testres:/broken/x"), "data x");
}

TEST_F(ResourceManagerTest, ExistsLooksForLooseFilesOfAnyExtensionOnly)
{
    Write("exists/loose.anything", "");
    WriteZip("exists/packed.zip", {{"x.txt", "member"}});
    // The extension is left open, so the type does not matter, and even an unknown one is
    // answered.
    EXPECT_TRUE(m_manager->Exists("TESTRES:\\Exists\\Loose"));
    EXPECT_TRUE(m_manager->Exists("whatever:/exists/loose"));
    // Members of archives are not looked at, so false from Exists does not mean that a load would
    // find nothing.
    EXPECT_FALSE(m_manager->Exists("testres:/exists/packed/x"));
    EXPECT_EQ(Found("testres:/exists/packed/x"), "member");
    // The result is the pattern joined to the search directory where something matched, not the
    // name of the match.
    EXPECT_EQ(std::string(m_manager->FindFullFilename("/exists/loose.*")), "./exists/loose.*");
    EXPECT_TRUE(m_manager->FindFullFilename("/exists/none.*").IsEmpty());
}

TEST_F(ResourceManagerTest, AddedSearchPathsLastUntilTheListIsRebuilt)
{
    Write("data/extra/x.txt", "data x");
    m_manager->AddSearchPath("data");
    EXPECT_EQ(Found("testres:/extra/x"), "data x");
    // Rebuilding takes the configured directories again and drops what AddSearchPath had added.
    m_manager->OnPropertiesChanged();
    EXPECT_EQ(Found("testres:/extra/x"), "<none>");
}

TEST_F(ResourceManagerTest, RequestsCannotLeaveTheSearchDirectories)
{
    m_folder.WriteBytes("secret.txt", "secret beside the working directory");
    // The request "testres:2/secret" has no slash after the colon, so simply joining it to "first"
    // would give first2/secret.
    Write("first2/secret.txt", "secret beside the configured directory");
    Write("inside/ok.txt", "ok");
    Write("inside/..ok.txt", "a name that starts with two dots");
    for (const char* request :
         {"testres:/../secret", "testres:/inside/../../secret", "TESTRES:\\..\\Secret", "testres|..|secret",
          "testres:2/secret", "testres:/../*", "testres:/..", "testres:/inside/..", "testres:/../root/inside/ok"}) {
        EXPECT_EQ(Found(request), "<none>") << request;
        EXPECT_FALSE(m_manager->Exists(request)) << request;
        EXPECT_TRUE(m_manager->FindWildcard(request).IsEmpty()) << request;
        // For the caller of Load a refused request looks like a missing file: an object with the
        // class default.
        EXPECT_EQ(Loaded(request), "<class default>") << request;
    }
    EXPECT_EQ(Found("testres:/inside/ok"), "ok");
    // Whole path parts are compared, so a name that merely begins with two dots is allowed. A real
    // ".." part is refused even where the path would lead back inside, as in "/../root/inside/ok".
    EXPECT_EQ(Found("testres:/inside/..ok"), "a name that starts with two dots");
}

// Every secret lies where some spelling below would reach it if the name
// finally opened were not checked: beside the working directory, in it (one
// level above "first"), beside "first", and at an absolute path that an empty
// search directory would join to.
TEST_F(ResourceManagerTest, NoSpellingOfARequestLeavesTheSearchDirectories)
{
    for (const char* name : {"secret.txt", "secret.ini", "outer/m.txt"})
        m_folder.WriteBytes(name, "SECRET outside");
    for (const char* name : {"secret.txt", "secret.ini", "first2/secret.txt"})
        Write(name, "SECRET inside the working directory");
    Write("inside/ok.txt", "ok");
    Write("inside/..ok.txt", "a name that starts with two dots");
    Write("pick/x.txt", "picked");
    m_folder.WriteBytes("shared/file.txt", "through a link the owner placed");
    // Links inside a search directory are followed: the rule concerns the spelling of the name,
    // not where a link leads.
    fs::create_directory_symlink(m_folder.Path("shared"), InRoot("linked"));
    ASSERT_TRUE(KShellSucceeds("cd " + KShellQuoted(m_folder.Path("outer")) + " && zip -q -X -D ../outer.zip m.txt"));
    // With an empty search directory, joining adds nothing in front, so a request whose path is
    // absolute would be taken as it stands.
    m_manager->AddSearchPath("");
    const std::string absolute = m_folder.Path("secret");

    const std::vector<std::string> registered = {"testres:/../secret",   "testres:/inside/../../secret",
                                                 "testres:/inside/..",   "testres:/..",
                                                 "testres:/../*",        "testres:/../secre?",
                                                 "testres:/./inside/ok", "testres:/inside/./ok",
                                                 "testres:/inside/.",    "testres:/inside/ok/.",
                                                 "TESTRES:\\..\\Secret", "testres:\\inside\\..\\..\\secret",
                                                 "testres|..|secret",    "testres|inside|..|..|secret",
                                                 "testres:/inside//ok",  "testres://inside/ok",
                                                 "testres:/inside/ok/",  "testres:2/secret",
                                                 "testres:secret",       "testres:/../root/inside/ok",
                                                 "testres:/../outer/m",  "TestRes:/../SECRET",
                                                 "testres:" + absolute,  "testres:" + absolute + "*"};
    // Here the type carries a path, since an unregistered type becomes the extension. "/pick/."
    // followed by the dot and the type "/../secret.ini" would read /pick/../../secret.ini, so the
    // name must be judged after joining, not part by part.
    const std::vector<std::string> type_forms = {
        "/../secret.ini:/pick/.",       "/../secret.ini:/inside/.",     "/../../secret.ini:/inside/.",
        "/../SECRET.INI:/Inside/.",     "\\..\\secret.ini:\\inside\\.", "/../secret.ini||pick|.",
        "/../secret.*:/inside/.",       "/../secret.ini:/inside/",      "/..:/inside/.",
        "/../../outer/m.txt:/inside/.", "/" + absolute + ".ini:/x"};
    for (const std::vector<std::string>* requests : {&registered, &type_forms}) {
        for (const std::string& request : *requests) {
            const KcString text(request.c_str());
            // These refusals are quiet: the requests are well formed, so no error is raised.
            EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(Found(text), "<none>") << request; }), 0u) << request;
            EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(m_manager->Exists(text)) << request; }), 0u) << request;
            EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(m_manager->FindWildcard(text).IsEmpty()) << request; }), 0u) << request;
            // The other forms have no class bound to their type, so Load would raise an error
            // instead of giving a default.
            if (requests == &registered) {
                EXPECT_EQ(Loaded(text), "<class default>") << request;
            }
        }
    }
    // FindFullFilename takes a name without a type and must keep to the same rule by itself. An
    // empty name is refused too.
    for (const std::string& name :
         {std::string("/../secret.txt"), std::string("/inside/../../secret.txt"), std::string("\\..\\secret.txt"),
          std::string("/inside\\..\\..\\secret.txt"), std::string("../secret.txt"), std::string("//secret.txt"),
          std::string("/./secret.txt"), std::string("/../secret.*"), std::string("/inside/../../secr?t.txt"),
          std::string("first/../secret.txt"), absolute + ".txt", std::string()})
        EXPECT_TRUE(m_manager->FindFullFilename(name.c_str()).IsEmpty()) << name;

    // Ordinary names must still pass: this secret lies in the working directory, which is itself
    // searched.
    EXPECT_EQ(std::string(m_manager->FindFullFilename("/secret.txt")), "./secret.txt");
    EXPECT_EQ(std::string(m_manager->FindFullFilename("/linked/file.txt")), "./linked/file.txt");
    EXPECT_EQ(Found("testres:/inside/ok"), "ok");
    EXPECT_EQ(Found("testres:/inside/..ok"), "a name that starts with two dots");
    EXPECT_EQ(Found("testres:/linked/file"), "through a link the owner placed");
    EXPECT_EQ(Found("testres:/pick/*"), "picked");
    EXPECT_EQ(Found("txt:/pick/x"), "picked");
    EXPECT_TRUE(m_manager->Exists("testres:/linked/file"));
}

TEST_F(ResourceManagerTest, DamagedFilesGiveNoFileAndTheClassDefault)
{
    Write("damaged/huge.txt.lzo", std::string("\xF0\xFF\xFF\xFF", 4) + "claims almost 4 GiB");
    // A folder with the name of the wanted file matches the search but cannot be read as a file.
    fs::create_directories(InRoot("damaged/folder.txt"));
    for (const char* request : {"testres:/damaged/huge", "testres:/damaged/folder"}) {
        EXPECT_EQ(Found(request), "<none>") << request;
        RMTestResource* resource = Load(request);
        ASSERT_NE(resource, nullptr) << request;
        EXPECT_EQ(resource->m_content, "<class default>") << request;
        EXPECT_EQ(resource->m_loads, 1) << "the file exists, so it is handed to Load: " << request;
    }
}

TEST_F(ResourceManagerTest, BadRequestsRaise80004)
{
    // Each of these operations reports a malformed request itself, and also returns its usual
    // empty result.
    for (const char* request : {"ini:", ":/x", "", "testres"}) {
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(m_manager->Load(request), nullptr); }), 0x80004u) << request;
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(m_manager->FindFile(request), nullptr); }), 0x80004u) << request;
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(m_manager->Exists(request)); }), 0x80004u) << request;
        EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(m_manager->FindWildcard(request).IsEmpty()); }), 0x80004u) << request;
        EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(m_manager->PurgeResource(request)); }), 0x80004u) << request;
    }
}

TEST_F(ResourceManagerTest, OnlyTypesBoundToResourceClassesLoad)
{
    Write("conf/settings.ini", "ini settings");
    // The ini file exists and FindFile would give it, but Load also needs a class for the type.
    // 0x80005 means that none is bound, and 0x80006 that the bound class is no resource.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(m_manager->Load("ini:/conf/settings"), nullptr); }), 0x80005u);
    m_manager->RegisterResourceClass(RMTestPlain::StaticClassID(), "plain", "txt");
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(m_manager->Load("plain:/x"), nullptr); }), 0x80006u);
    // An abstract class can be registered, but no object can be made of it, so the load gives
    // null.
    m_manager->RegisterResourceClass(KiResource::StaticClassID(), "abstract", "txt");
    EXPECT_EQ(m_manager->Load("abstract:/x"), nullptr);

    m_manager->RegisterResourceClass(RMTestResource::StaticClassID(), "plain", "ini");
    EXPECT_EQ(Loaded("plain:/conf/settings"), "ini settings") << "a second registration replaces the first";
    m_manager->UnregisterResourceClass("plain");
    // Asks for a name not loaded before, since the earlier request could be answered from the
    // cache without its class.
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(m_manager->Load("plain:/conf/other"), nullptr); }), 0x80005u);
}

TEST_F(ResourceManagerTest, ARegistrarBindsItsTypeForItsLifetime)
{
    // The registrar works on the shared manager, not on the fixture's m_manager. The test
    // therefore purges what it loads there, so that nothing remains for the count in TearDown.
    KcResourceManager& manager = KcResourceManager::Instance();
    {
        KcResourceManager::Registrar registrar(RMTestResource::StaticClassID(), "rmscoped", "txt");
        // No such file exists; the class default is enough to show that the type is bound.
        EXPECT_NE(manager.Load("rmscoped:/registrar/x"), nullptr);
        EXPECT_TRUE(manager.PurgeResource("rmscoped:/registrar/x"));
    }
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(manager.Load("rmscoped:/registrar/y"), nullptr); }), 0x80005u);
}

TEST_F(ResourceManagerTest, ALoadIsCachedByNormalisedRequestWithoutCounting)
{
    Write("loose/other.txt", "working other");
    RMTestResource* first = Load("testres:/loose/other");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_content, "working other");
    EXPECT_EQ(std::string(first->Name()), "testres:/loose/other");
    EXPECT_EQ(Load("TESTRES:\\Loose\\OTHER"), first);
    m_manager->Preload("testres|loose|other");
    // The cache itself does not count as a holder. A count of 0 thus means that the next purge may
    // free the object, though it is cached and in use through plain pointers.
    EXPECT_EQ(first->RefCount(), 0u);
    EXPECT_EQ(first->m_loads, 1);
}

TEST_F(ResourceManagerTest, MissingFilesFallBackToTheDirectoryDefaultThenTheClassDefault)
{
    Write("def/default.txt", "directory default");
    RMTestResource* missing = Load("testres:/def/missing");
    RMTestResource* other = Load("testres:/def/other:big");
    RMTestResource* bare = Load("testres:/nodef/missing");
    ASSERT_TRUE(missing && other && bare);
    // Both take the content of default.txt, but each request has its own object and name, with the
    // third part included.
    EXPECT_NE(missing, other);
    EXPECT_EQ(missing->m_content, "directory default");
    EXPECT_EQ(other->m_content, "directory default");
    EXPECT_EQ(std::string(other->Name()), "testres:/def/other:big");
    EXPECT_EQ(bare->m_content, "<class default>");
    // Fallbacks are cached like found files, so the same object comes back without another load.
    EXPECT_EQ(Load("testres:/def/missing"), missing);
    EXPECT_EQ(Load("testres:/def/other:big"), other);
    EXPECT_EQ(Load("testres:/nodef/missing"), bare);
    EXPECT_EQ(bare->m_loads, 1);
}

TEST_F(ResourceManagerTest, SeededWildcardsPickAsTheArithmeticSays)
{
    Write("pick/a.txt", "a");
    Write("pick/b.txt", "b");
    Write("pick/c.txt", "c");
    WriteZip("packedpick.zip", {{"c.txt", "member c"}, {"a.txt", "member a"}, {"b.txt", "member b"}});
    // Files on disk come sorted by name, members in directory order.
    const std::tuple<unsigned, const char*, const char*> ends[] = {
        {0, "a", "member c"}, {16383, "b", "member a"}, {16384, "b", "member a"}, {32767, "c", "member b"}};
    // With three candidates the index is floor(2 * draw / 32767 + 0.5). Draw 0 gives 0, both
    // middle values give 1 and 32767 gives 2, so the first and last candidates get half the share
    // of the middle one.
    for (const auto& [draw, on_disk, in_archive] : ends) {
        const std::uint32_t seed = SeedForFirstDraw(draw);
        ASSERT_EQ(FirstDraw(seed), draw);
        KSRand(seed);
        EXPECT_EQ(Found("testres:/pick/*"), on_disk) << draw;
        // A pick uses up a draw, so the generator is seeded again before the second search.
        KSRand(seed);
        EXPECT_EQ(Found("testres:/packedpick/*"), in_archive) << draw;
    }

    const char* names[] = {"1", "2", "3", "4", "5"};
    for (const char* name : names)
        Write(std::string("five/") + name + ".dat", name);
    // The factor is rounded to float before it is widened, because a draw near a border could
    // otherwise give another index. Seed 1 draws 41, and 4 * 41 / 32767 + 0.5 is about 0.505, so
    // index 0 and the file "1".
    const double scale = static_cast<float>(1.0 / 32767.0);
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        KSRand(seed);
        const auto index = static_cast<unsigned>(std::floor(4 * (FirstDraw(seed) * scale) + 0.5));
        EXPECT_EQ(Found("testres:/five/?"), names[index]) << seed;
    }
    // The result is the normalised request with its wildcard, not the name of a chosen file, and
    // it is empty when nothing matches.
    EXPECT_EQ(std::string(m_manager->FindWildcard("TESTRES:/Pick/*")), "testres:/pick/*");
    EXPECT_TRUE(m_manager->FindWildcard("testres:/pick/z*").IsEmpty());
}

TEST_F(ResourceManagerTest, AHeldResourceIsNotPurged)
{
    Write("held/x.txt", "x");
    {
        KcPtr<KiResource> holder(m_manager->Load("testres:/held/x"));
        // A counted reference blocks both kinds of purge, and the next Load still gives the same
        // object.
        EXPECT_FALSE(m_manager->PurgeResource("testres:/held/x"));
        m_manager->PurgeUnreferencedResources();
        EXPECT_EQ(m_manager->Load("testres:/held/x"), holder.Get());
    }
    // Taken after the holder is gone. The object is still cached then, as the purge below finds it
    // and brings the count down by one.
    const int alive = RMTestResource::s_alive;
    EXPECT_TRUE(m_manager->PurgeResource("TESTRES:/HELD/X"));
    EXPECT_EQ(RMTestResource::s_alive, alive - 1);
    EXPECT_FALSE(m_manager->PurgeResource("testres:/held/x")) << "no longer cached";
}

TEST_F(ResourceManagerTest, OnePurgeFreesAChainOfResourcesHeldOnlyByEachOther)
{
    RMTestResource* head = Load("testres:/chain/head");
    RMTestResource* middle = Load("testres:/chain/middle");
    RMTestResource* tail = Load("testres:/chain/tail");
    ASSERT_TRUE(head && middle && tail);
    // After this head has no references, while middle and tail have one each. Freeing head
    // releases middle, and that releases tail, so a single pass over the starting counts would not
    // be enough.
    head->m_p_held = middle;
    middle->m_p_held = tail;
    m_manager->PurgeUnreferencedResources();
    EXPECT_EQ(RMTestResource::s_alive, m_alive_before);
}

TEST_F(ResourceManagerTest, TheLocationsOfThe31LatestPurgesAreRemembered)
{
    m_manager->AddSearchPath("data");
    auto request = [](int i) { return "testres:/loc/r" + std::to_string(i); };
    for (int i = 0; i < 40; ++i)
        Write("data/loc/r" + std::to_string(i) + ".txt", "old");
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(Load(request(i).c_str()), nullptr);
        // Purging by request stores where the file was found, at this point in data.
        ASSERT_TRUE(m_manager->PurgeResource(request(i).c_str()));
    }
    // Now the working directory, searched before data, has every file too.
    for (int i = 0; i < 40; ++i)
        Write("loc/r" + std::to_string(i) + ".txt", "new");
    // Of 40 purges the last 31 are kept, so r0 to r8 are searched anew and find the new file in
    // the working directory. The others go straight to the old place.
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Found(request(i).c_str()), i < 9 ? "new" : "old") << i;
}

TEST_F(ResourceManagerTest, ARequestPurgedTwiceLosesItsLocationWithItsOlderEntry)
{
    m_manager->AddSearchPath("data");
    Write("data/twice/x.txt", "old");
    for (int purge = 0; purge < 2; ++purge) {
        ASSERT_NE(Load("testres:/twice/x"), nullptr);
        ASSERT_TRUE(m_manager->PurgeResource("testres:/twice/x"));
    }
    Write("twice/x.txt", "new");
    // The assertions return from the lambda only, so a failure in it does not stop the test.
    auto purge_other = [this](int i) {
        const std::string request = "testres:/twice/o" + std::to_string(i);
        Write("data/twice/o" + std::to_string(i) + ".txt", "other");
        ASSERT_NE(Load(request.c_str()), nullptr);
        ASSERT_TRUE(m_manager->PurgeResource(request.c_str()));
    };
    // Two entries for x and 29 others make exactly 31. The next purge pushes out the older entry
    // of x and takes the location with it, although the newer entry is still in the list.
    for (int i = 0; i < 29; ++i)
        purge_other(i);
    EXPECT_EQ(Found("testres:/twice/x"), "old") << "both entries are among the 31";
    purge_other(29);
    EXPECT_EQ(Found("testres:/twice/x"), "new") << "the older entry dropped out, and the location with it";
}

// A remembered location is trusted as it is: a member stays found though a
// loose file now comes first, and a vanished file is found without a file.
TEST_F(ResourceManagerTest, RememberedLocationsAreNeitherSearchedAgainNorChecked)
{
    WriteZip("kept.zip", {{"m.txt", "member m"}});
    Write("vanish/v.txt", "loose v");
    for (const char* request : {"testres:/kept/m", "testres:/vanish/v"}) {
        ASSERT_NE(Load(request), nullptr) << request;
        ASSERT_TRUE(m_manager->PurgeResource(request)) << request;
    }
    Write("kept/m.txt", "loose m, searched before the archive");
    fs::remove(InRoot("vanish/v.txt"));
    // Empties the cache but not the remembered locations, which the results below depend on.
    m_manager->Purge();

    EXPECT_EQ(Found("testres:/kept/m"), "member m");
    EXPECT_EQ(Found("testres:/vanish/v"), "<none>");
    // The answer comes from the remembered location, so a request can be confirmed here although
    // its file is gone.
    EXPECT_EQ(std::string(m_manager->FindWildcard("testres:/vanish/v")), "testres:/vanish/v");
    EXPECT_EQ(Loaded("testres:/kept/m"), "member m");
}

TEST_F(ResourceManagerTest, OnlyPurgeResourceRemembersWhereAWildcardLed)
{
    Write("pick/a.txt", "a");
    Write("pick/b.txt", "b");
    Write("pick/c.txt", "c");
    struct sCase
    {
        const char* m_request;
        bool m_purged_by_request;
        const char* m_after_purge;
    };
    // Draw 0 leads to a, and draw 32767 would lead to c. After PurgeResource the remembered place
    // gives a again, while the general purge leaves the choice to the new draw. The part ":other"
    // makes the second request a different one, so that it cannot use the location stored for the
    // first.
    for (const sCase& c : {sCase{"testres:/pick/*", true, "a"}, sCase{"testres:/pick/*:other", false, "c"}}) {
        KSRand(SeedForFirstDraw(0));
        EXPECT_EQ(Loaded(c.m_request), "a") << c.m_request;
        if (c.m_purged_by_request)
            ASSERT_TRUE(m_manager->PurgeResource(c.m_request));
        else
            m_manager->PurgeUnreferencedResources();
        KSRand(SeedForFirstDraw(32767));
        EXPECT_EQ(Loaded(c.m_request), c.m_after_purge) << c.m_request;
    }
}

TEST_F(ResourceManagerTest, ReloadLoadsAgainWhatIsNowFoundElsewhereOrNotAtAll)
{
    Write("reload/moved.txt", "working moved");
    Write("reload/same.txt", "same");
    Write("reload/gone.txt", "gone");
    RMTestResource* moved = Load("testres:/reload/moved");
    RMTestResource* same = Load("testres:/reload/same");
    RMTestResource* gone = Load("testres:/reload/gone");
    ASSERT_TRUE(moved && same && gone);
    // "first" is searched before ".", so the same request now leads to another file.
    Write("first/reload/moved.txt", "configured moved");
    fs::remove(InRoot("reload/gone.txt"));

    m_manager->ReloadModifiedResources();
    // The object is loaded again in place, so pointers to it stay valid and see the new content.
    EXPECT_EQ(moved->m_content, "configured moved");
    EXPECT_EQ(moved->m_loads, 2);
    // Found at the same place as before, so it is not loaded again.
    EXPECT_EQ(same->m_loads, 1);
    EXPECT_EQ(gone->m_content, "<class default>");
    EXPECT_EQ(Load("testres:/reload/moved"), moved);

    m_manager->ReloadModifiedResources();
    EXPECT_EQ(moved->m_loads, 2) << "its new location is stored";
    EXPECT_EQ(gone->m_loads, 3) << "what finds no file is loaded again every time";
}

// A folder's listing is kept once a name in it was missed as spelt; a file
// added to it or renamed in it afterwards is still found, in any case.
TEST_F(ResourceManagerTest, FilesAddedOrRenamedInAListedFolderAreFound)
{
    Write("Settled/One.TXT", "one");
    // Puts the time of the folder a day back, so that the write and the rename below change it
    // clearly, even where file times are coarse.
    fs::last_write_time(InRoot("Settled"), fs::file_time_type::clock::now() - std::chrono::hours(24));
    EXPECT_EQ(Found("testres:/settled/one"), "one");
    // Misses while the folder is already listed, so the next search must notice the new file
    // despite that listing.
    EXPECT_EQ(Found("testres:/settled/two"), "<none>");
    Write("Settled/Two.Txt", "two");
    EXPECT_EQ(Found("testres:/settled/two"), "two");
    fs::rename(InRoot("Settled/Two.Txt"), InRoot("Settled/THREE.txt"));
    EXPECT_EQ(Found("testres:/settled/two"), "<none>");
    EXPECT_EQ(Found("testres:/settled/three"), "two");
}

// The out-of-memory handler purges from inside any allocation, a resource's
// Load among them.
TEST_F(ResourceManagerTest, APurgeFromInsideAWalkOfTheCacheFreesNothingFromIt)
{
    Write("inner/a.txt", "a");
    Write("inner/b.txt", "b");
    RMTestResource* a = Load("testres:/inner/a");
    RMTestResource* b = Load("testres:/inner/b");
    ASSERT_TRUE(a && b);
    // Copies in "first" make both resources count as found elsewhere, so the walk loads both
    // again.
    Write("first/inner/a.txt", "configured a");
    Write("first/inner/b.txt", "configured b");
    // Nothing holds a or b, so this purge would normally free them, and the walk would go on with
    // freed objects. While a walk is under way their entries must stay.
    RMTestResource::s_on_load = [this] { m_manager->Purge(); };
    const int alive = RMTestResource::s_alive;
    m_manager->ReloadModifiedResources();
    EXPECT_EQ(RMTestResource::s_alive, alive);
    EXPECT_EQ(a->m_content, "configured a");
    EXPECT_EQ(b->m_content, "configured b");
    RMTestResource::s_on_load = nullptr;
    // Outside the walk the same call frees both, which shows that the purge was held back only for
    // that time.
    m_manager->Purge();
    EXPECT_EQ(RMTestResource::s_alive, alive - 2);
}

TEST_F(ResourceManagerTest, TerminateFreesWhatNothingHoldsAndKeepsTheRest)
{
    KcPtr<KiResource> held(m_manager->Load("testres:/term/held"));
    ASSERT_NE(m_manager->Load("testres:/term/free"), nullptr);
    EXPECT_TRUE(m_manager->Terminate());
    EXPECT_FALSE(m_manager->IsInitialised());
    // A second call has nothing to end and answers false, just as a second Initialise does below.
    EXPECT_FALSE(m_manager->Terminate());
    EXPECT_EQ(m_manager->Load("testres:/term/free"), nullptr) << "its entry stays, emptied";
    EXPECT_FALSE(m_manager->PurgeResource("testres:/term/free"));
    EXPECT_EQ(m_manager->Load("testres:/term/held"), held.Get());
    // Gives TearDown a working manager to end. The reference in held goes with the test body
    // before that, so the last resource can be freed too.
    EXPECT_TRUE(m_manager->Initialise());
    EXPECT_FALSE(m_manager->Initialise());
}

TEST_F(ResourceManagerTest, ObjectsAreCreatedFromTemplates)
{
    // KcObject::Create is given no manager, so the shared one is made ready here. Its relative
    // search paths lead into the tree of this test through the working directory.
    KcResourceManager::Instance().OnPropertiesChanged();
    Write("templates/thing.ini", "[Class]\r\nname=RMTestThing\r\n[Properties]\r\nhealth=7\r\nlabel=hello\r\nid=99\r\n");
    Write("templates/noclass.ini", "[Properties]\r\nhealth=7\r\n");
    Write("templates/unknown.ini", "[Class]\r\nname=NoSuchClass\r\n");
    Write("templates/abstract.ini", "[Class]\r\nname=KiResource\r\n");
    Write("templates/qualified.ini", "[Class]\r\nname=someextension.RMTestThing\r\n");

    KcObject* object = KcObject::Create("INI:\\Templates\\Thing");
    RMTestThing* thing = dynamic_cast<RMTestThing*>(object);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->m_health, 7);
    EXPECT_EQ(std::string(thing->m_label), "hello");
    // The template names an id, but the object must keep its own.
    EXPECT_NE(thing->ID(), 99u);
    // The caller owns an object made from a template; it is in no cache.
    delete object;

    // Each fails for a different reason: no file, no class name, an unknown class, an abstract
    // one, a name with a prefix before the dot, and a malformed request. All of them give null and
    // no half-made object.
    for (const char* url : {"ini:/templates/missing", "ini:/templates/noclass", "ini:/templates/unknown",
                            "ini:/templates/abstract", "ini:/templates/qualified", "ini:"})
        EXPECT_EQ(KcObject::Create(url), nullptr) << url;
}
}  // namespace
