/*
 * Exercises the qEmail script natives against a qcEmailStore that lives for one test, checking
 * what a script sees of sent, read and archived messages. Mail is put in through SendEmail itself
 * and then reached by handle: NthInInbox or NthInArchive yields an id that the other natives take.
 * The store is a single shared instance, which the fixture creates and destroys around its tests;
 * the last test runs without the fixture and needs the instance to be gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gui/ListBox.h"
#include "engine/gui/WindowManager.h"
#include "game/player/EmailStore.h"
#include "support/GraphicsTesting.h"
#include "support/PackageTesting.h"
#include "support/SimTesting.h"

namespace
{
using C = cNativeCaller;

// A store over an e-mail table of the test's own.
class EmailPackageTest : public ::testing::Test
{
protected:
    EmailPackageTest()
    {
        // Subjects and senders are sent as keys and read back as the texts of this table, so
        // "about_cargo" comes back as "Your cargo". The body keys have no row here, and Body gives
        // back the key itself.
        m_templates.Write("text/email.csv", "from_dock,Dock master\nabout_cargo,Your cargo\n");
        qcEmailStore::Create();
    }
    // The rows' font stays cached until purged.
    ~EmailPackageTest() override
    {
        qcEmailStore::Destroy();
        KPurgeTestResources();
    }

    // Sends a message about the cargo from the dock with the body key.
    void Send(const char* body, std::initializer_list<KtQuillValue> urgent = {})
    {
        // An empty list leaves the fourth argument out of the call altogether, which tests the
        // native's handling of a missing flag rather than of a zero. Only the first value of a
        // longer list is passed on.
        if (urgent.size() == 0) {
            m_natives.Call("SendEmail",
                           {m_natives.Text("about_cargo"), m_natives.Text("from_dock"), m_natives.Text(body)});
        } else {
            m_natives.Call("SendEmail", {m_natives.Text("about_cargo"), m_natives.Text("from_dock"),
                                         m_natives.Text(body), *urgent.begin()});
        }
    }
    // Works for either box: the native's name picks the inbox or the archive, and an index out of
    // range comes back as handle 0.
    unsigned Nth(const char* native, int n) { return m_natives.Call(native, {C::Int(n)}).m_unsigned; }
    std::string Text(const char* native, unsigned email)
    {
        // A null string becomes "(none)", so a test expecting "" fails if the native returns no
        // string at all.
        const KcScriptString* text = m_natives.CallForString(native, {C::Id(email)});
        return text ? text->String().CString() : "(none)";
    }

    KcTemplateFolder m_templates;
    cNativeCaller m_natives{"qEmail"};
};

TEST_F(EmailPackageTest, SentMailIsNumberedByOneAndListedInOrder)
{
    ASSERT_NE(m_natives.Package(), nullptr);
    EXPECT_EQ(m_natives.Package()->NativeCount(), 19u);
    Send("body_a");
    Send("body_b", {C::Int(1)});
    // 256 is 0x100, whose low byte is zero, and the message must read as not urgent: the flag
    // counts by its low byte, not by being nonzero.
    Send("body_c", {C::Int(256)});
    ASSERT_EQ(m_natives.Call("InboxSize").m_int, 3);
    EXPECT_EQ(m_natives.Call("Unread").m_int, 3);
    const int size = m_natives.Call("InboxSize").m_int;
    // Valid indices run from 0 to size - 1, so with three messages both 3 and -1 must give no
    // handle.
    EXPECT_EQ(Nth("NthInInbox", size), 0u);
    EXPECT_EQ(Nth("NthInInbox", -1), 0u);
    const char* const bodies[] = {"body_a", "body_b", "body_c"};
    const bool urgent[] = {false, true, false};
    int first_id = 0;
    for (int n = 0; n < size; ++n) {
        const unsigned email = Nth("NthInInbox", n);
        ASSERT_NE(email, 0u) << n;
        EXPECT_EQ(m_natives.Call("Cast", {C::Id(email)}).m_unsigned, email);
        const int id = m_natives.Call("ID", {C::Id(email)}).m_int;
        // Keeps the id of the first message as the base for the rest, then checks after the loop
        // that it is 1, so the three ids are 1, 2 and 3.
        first_id = n == 0 ? id : first_id;
        EXPECT_EQ(id, first_id + n) << "ids grow by one";
        EXPECT_EQ(Text("Body", email), bodies[n]);
        EXPECT_EQ(Text("Subject", email), "Your cargo");
        EXPECT_EQ(Text("Sender", email), "Dock master");
        EXPECT_EQ(m_natives.Call("Urgent", {C::Id(email)}).m_unsigned, urgent[n] ? 1u : 0u) << n;
        EXPECT_EQ(m_natives.Call("Read", {C::Id(email)}).m_unsigned, 0u);
    }
    EXPECT_EQ(first_id, 1);
}

TEST_F(EmailPackageTest, AHandleOfNoEmailReadsAsEmptyTextsAndNothingElse)
{
    Send("body_a");
    KcWindowManager manager(nullptr, "", KcColour(1.0f, 1.0f, 1.0f));
    auto* box = new KcListBox(&manager);
    KcRegistry::Instance().FinishInstanceRegistration();
    // Three ways of being no e-mail: the null handle, the id of a live object of another class,
    // and the handle of a string.
    for (const unsigned handle : {0u, box->ID(), m_natives.Text("body_a").m_unsigned}) {
        for (const char* text : {"Sender", "Subject", "Body"}) {
            EXPECT_EQ(Text(text, handle), "") << text << " " << handle;
        }
        for (const char* value : {"Cast", "ID", "Read", "Urgent"}) {
            EXPECT_EQ(m_natives.Call(value, {C::Id(handle)}).m_unsigned, 0u) << value << " " << handle;
        }
        // Marking such a handle must leave the real message alone, which the unread count of 1
        // after the loop confirms.
        m_natives.Call("MarkAsRead", {C::Id(handle)});
    }
    EXPECT_EQ(m_natives.Call("Unread").m_int, 1);
    delete box;
}

TEST_F(EmailPackageTest, ReadMailShuntedToTheArchiveIsStillReceivedAndListed)
{
    Send("body_a", {C::Int(1)});
    Send("body_b");
    // Only body_a is read, so the shunt moves that one and body_b stays behind as the sole inbox
    // entry.
    m_natives.Call("MarkAsRead", {C::Id(Nth("NthInInbox", 0))});
    EXPECT_EQ(m_natives.Call("Unread").m_int, 1);
    m_natives.Call("ShuntReadEmailToArchive");
    EXPECT_EQ(m_natives.Call("InboxSize").m_int, 1);
    ASSERT_EQ(m_natives.Call("ArchiveSize").m_int, 1);
    EXPECT_EQ(Nth("NthInArchive", 1), 0u);
    const unsigned archived = Nth("NthInArchive", 0);
    EXPECT_EQ(Text("Body", archived), "body_a");
    // body_a was sent with the urgent flag set, so a 0 here comes from the archiving and not from
    // how it was sent.
    EXPECT_EQ(m_natives.Call("Urgent", {C::Id(archived)}).m_unsigned, 0u) << "archived mail is never urgent";
    for (const char* body : {"body_a", "body_b"}) {
        EXPECT_EQ(m_natives.Call("Received", {m_natives.Text(body)}).m_unsigned, 1u) << body;
        EXPECT_NE(m_natives.Call("Find", {m_natives.Text(body)}).m_unsigned, 0u) << body;
    }
    EXPECT_EQ(m_natives.Call("Find", {m_natives.Text("about_cargo")}).m_unsigned, 0u) << "the body key is the key";
    EXPECT_EQ(m_natives.Call("Received", {m_natives.Text("body_z")}).m_unsigned, 0u);
    EXPECT_EQ(m_natives.Call("Received").m_unsigned, 0u) << "a missing key reads as empty";

    KcWindowManager manager(nullptr, "", KcColour(1.0f, 1.0f, 1.0f));
    auto* box = new KcListBox(&manager);
    box->Set(nullptr, {0, 0, 560, 400}, KcListBox::SELECT_SINGLE, {});
    KcRegistry::Instance().FinishInstanceRegistration();
    // An e-mail's handle is not a list box, so this call must add nothing; the one row counted
    // below comes from the second call and stands for the one archived message.
    m_natives.Call("FillArchivedEmailListBox", {C::Id(Nth("NthInInbox", 0))});
    m_natives.Call("FillArchivedEmailListBox", {C::Id(box->ID())});
    EXPECT_EQ(box->NumEntries(), 1u);
    m_natives.Call("ResetWindows");
    delete box;
}

TEST(EmailPackageWithoutStoreTest, NativesGiveNothing)
{
    cNativeCaller natives("qEmail");
    // Holds only if the tests before this one destroyed their store, as the fixture's destructor
    // does.
    ASSERT_EQ(qcEmailStore::Instance(), nullptr);
    natives.Call("SendEmail", {natives.Text("s"), natives.Text("f"), natives.Text("b")});
    for (const char* native : {"InboxSize", "Unread", "ArchiveSize", "Received", "Find", "NthInInbox"}) {
        EXPECT_EQ(natives.Call(native, {C::Int(0)}).m_unsigned, 0u) << native;
    }
}
}  // namespace
