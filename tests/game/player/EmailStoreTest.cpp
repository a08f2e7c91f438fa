#include "game/player/EmailStore.h"

#include "engine/gui/ListBox.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "game/frontend/CustomisableWindowAvatar.h"

#include "support/AllocationRecord.h"
#include "support/ArchiveTesting.h"
#include "support/CostTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;

// The body keys of a list, in order.
std::vector<std::string> Bodies(const qcEmailStore& store, bool archive)
{
    std::vector<std::string> bodies;
    const unsigned size = archive ? store.ArchiveSize() : store.InboxSize();
    for (unsigned n = 0; n < size; ++n) {
        const qcEmail* email = archive ? store.NthInArchive(n) : store.NthInInbox(n);
        bodies.emplace_back(email ? email->EmailBody().CString() : "(null)");
    }
    EXPECT_EQ(archive ? store.NthInArchive(size) : store.NthInInbox(size), nullptr);
    return bodies;
}

using Bodies_t = std::vector<std::string>;

// A store over an e-mail table of the test's own.
class EmailStoreTest : public ::testing::Test
{
protected:
    EmailStoreTest()
    {
        m_templates.Write("text/email.csv", "from_dock,Dock master\n"
                                            "about_cargo,Your cargo\n"
                                            "body_cargo,The cargo is ready.\n");
        m_store = std::make_unique<qcEmailStore>();
    }
    // The rows' font stays cached until purged.
    ~EmailStoreTest() override
    {
        m_store.reset();
        KPurgeTestResources();
    }

    // Adds messages with the body keys; "!" before a key makes it urgent.
    void AddAll(std::initializer_list<const char*> bodies)
    {
        for (const char* body : bodies) {
            const bool urgent = body[0] == '!';
            qcEmail email("from_dock", "about_cargo", urgent ? body + 1 : body, urgent);
            m_store->Add(email);
        }
    }

    KcTemplateFolder m_templates;
    std::unique_ptr<qcEmailStore> m_store;
};

TEST_F(EmailStoreTest, MessagesAreNumberedFromOneAndKeepTheirTexts)
{
    qcEmail email("from_dock", "about_cargo", "body_cargo", true);
    EXPECT_EQ(email.Sender(), KcString("Dock master"));
    EXPECT_EQ(email.Subject(), KcString("Your cargo"));
    EXPECT_EQ(email.EmailBody(), KcString("body_cargo")) << "the body stays a key";
    EXPECT_FALSE(email.Read());
    m_store->Add(email);
    EXPECT_EQ(email.EmailID(), 1u);
    AddAll({"b", "c"});
    ASSERT_NE(m_store->Email(3), nullptr);
    EXPECT_EQ(m_store->Email(3)->EmailBody(), KcString("c"));
    EXPECT_EQ(m_store->Email(0), nullptr);
    EXPECT_EQ(m_store->Email(4), nullptr);
    EXPECT_EQ(m_store->Unread(), 3u);
    EXPECT_EQ(Bodies(*m_store, false), (Bodies_t{"body_cargo", "b", "c"}));
}

TEST_F(EmailStoreTest, ArchivingMovesOnlyInboxMessagesAndClearsUrgency)
{
    AddAll({"!a", "!b", "c"});
    m_store->Archive(2);
    EXPECT_EQ(Bodies(*m_store, false), (Bodies_t{"a", "c"}));
    EXPECT_EQ(Bodies(*m_store, true), (Bodies_t{"b"}));
    EXPECT_FALSE(m_store->NthInArchive(0)->Urgent());
    EXPECT_TRUE(m_store->NthInInbox(0)->Urgent());
    // Archiving an archived id, or one nobody holds, does nothing.
    m_store->Archive(2);
    m_store->Archive(9);
    EXPECT_EQ(Bodies(*m_store, false), (Bodies_t{"a", "c"}));
    EXPECT_EQ(Bodies(*m_store, true), (Bodies_t{"b"}));
    EXPECT_EQ(m_store->Email(2)->EmailID(), 2u);
}

TEST_F(EmailStoreTest, ReadMessagesGoToTheArchiveAndUnreadKeepTheirOrder)
{
    AddAll({"a", "b", "c", "d", "e"});
    for (unsigned id : {1u, 3u, 4u})
        m_store->Email(id)->SetRead();
    EXPECT_EQ(m_store->Unread(), 2u);
    m_store->ShuntReadEmailToArchive();
    EXPECT_EQ(Bodies(*m_store, false), (Bodies_t{"b", "e"}));
    EXPECT_EQ(Bodies(*m_store, true), (Bodies_t{"a", "c", "d"}));
    EXPECT_EQ(m_store->Unread(), 2u);
}

TEST_F(EmailStoreTest, RemoveAndFind)
{
    AddAll({"a", "b", "c"});
    m_store->Archive(1);
    // The subject and sender are not what Find matches.
    EXPECT_EQ(m_store->Find("Your cargo"), nullptr);
    EXPECT_EQ(m_store->Find("about_cargo"), nullptr);
    ASSERT_NE(m_store->Find("a"), nullptr);
    EXPECT_EQ(m_store->Find("a")->EmailID(), 1u);
    EXPECT_EQ(m_store->Find("c")->EmailID(), 3u);
    m_store->Remove(1);
    m_store->Remove(2);
    m_store->Remove(7);
    EXPECT_EQ(Bodies(*m_store, false), (Bodies_t{"c"}));
    EXPECT_EQ(Bodies(*m_store, true), Bodies_t{});
    EXPECT_EQ(m_store->Find("a"), nullptr);
}

TEST_F(EmailStoreTest, IdsContinueAfterALoad)
{
    AddAll({"a", "b", "c"});
    m_store->Remove(3);
    m_store->Archive(1);
    m_store->Email(2)->SetRead();
    const std::string bytes = Serialised(*m_store);

    qcEmailStore loaded;
    qcEmail stale("from_dock", "about_cargo", "stale", false);
    loaded.Add(stale);
    Deserialise(loaded, bytes);
    EXPECT_EQ(Bodies(loaded, false), (Bodies_t{"b"}));
    EXPECT_EQ(Bodies(loaded, true), (Bodies_t{"a"}));
    EXPECT_TRUE(loaded.Email(2)->Read());
    EXPECT_EQ(loaded.Email(1)->Sender(), KcString("Dock master"));
    qcEmail next("from_dock", "about_cargo", "d", false);
    loaded.Add(next);
    EXPECT_EQ(next.EmailID(), 4u);
}

// A damaged record whose next id is not beyond the ids it holds: new
// messages still get ids of their own.
TEST_F(EmailStoreTest, ALoadedNextIdNeverRepeatsAHeldId)
{
    AddAll({"a", "b", "c"});
    m_store->Archive(3);
    std::string bytes = Serialised(*m_store);
    bytes.replace(bytes.size() - 4, 4, std::string("\0\0\0\2", 4));
    qcEmailStore loaded;
    Deserialise(loaded, bytes);
    qcEmail next("from_dock", "about_cargo", "d", false);
    loaded.Add(next);
    EXPECT_EQ(next.EmailID(), 4u);
}
// A record of the store: the inbox's messages, then the archive's, with empty
// texts (18 bytes each, the least a message takes) and ids from 1.
std::string StoreRecord(unsigned inbox, unsigned archive, unsigned next_id)
{
    std::string bytes;
    unsigned id = 0;
    for (unsigned count : {inbox, archive}) {
        bytes += archive_testing::Word(count);
        for (unsigned i = 0; i < count; ++i) {
            bytes += std::string(12, '\0') + archive_testing::Word(++id) + std::string(2, '\0');
        }
    }
    return bytes + archive_testing::Word(next_id);
}

// A hundred thousand messages load in memory a small multiple of their
// record, and a next id the record left behind its ids costs a new message
// one look-up per id it passes.
TEST_F(EmailStoreTest, AHundredThousandMessagesLoadLeanAndTheNextIdComesAtOnce)
{
    const struct
    {
        unsigned inbox, archive;
    } cases[] = {{100000, 0}, {0, 100000}, {50000, 50000}};
    for (const auto& c : cases) {
        const std::string bytes = StoreRecord(c.inbox, c.archive, 1);
        qcEmailStore loaded;
        g_allocated_bytes = 0;
        g_watching_allocations = true;
        Deserialise(loaded, bytes);
        g_watching_allocations = false;
        ASSERT_EQ(loaded.InboxSize() + loaded.ArchiveSize(), 100000u);
        // Message by message: a list node, the message and its registration,
        // each made once more for the copy the list takes.
        EXPECT_LE(g_allocated_bytes.load(), 24 * bytes.size()) << c.inbox << " in the inbox";
        qcEmail next("from_dock", "about_cargo", "next", false);
        const double seconds = KLeastProcessorSeconds([&] { loaded.Add(next); }, 1);
        EXPECT_EQ(next.EmailID(), 100001u);
        EXPECT_LT(seconds, 0.5);
    }
}

// A list row: 550 x 10, the sender at x 13 (165 wide) and the subject at
// x 201 (344 wide), both in the row font, left-aligned, in the row colours.
TEST_F(EmailStoreTest, AnArchivedMessageGetsItsListRow)
{
    AddAll({"a", "b"});
    EXPECT_EQ(m_store->Email(1)->Window(), nullptr) << "inbox messages have no rows";
    m_store->Archive(2);
    const KcWindow* row = m_store->Email(2)->Window();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Parent(), nullptr);
    EXPECT_EQ(row->ViewArea(), (KcRect<int>{0, 0, 550, 10}));
    const struct
    {
        int x, width;
        const char* text;
    } columns[] = {{201, 344, "Your cargo"}, {13, 165, "Dock master"}};
    unsigned column = 0;
    for (KcTree* child = row->FirstChild(); child; child = child->NextSibling(), ++column) {
        ASSERT_LT(column, 2u);
        KcWindow* window = KcWindow::Cast(child);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsKindOf(KcStaticWindow::StaticClass()));
        EXPECT_EQ(window->OffsetIntoParent(), (KcPoint<int>{columns[column].x, 0}));
        EXPECT_EQ(window->ViewArea(), (KcRect<int>{0, 0, columns[column].width, 10}));
        EXPECT_EQ(window->Title(), KcString(columns[column].text));
        EXPECT_EQ(window->FontRequest(), KcString("font:/fonts/handelgothic bt_8pt"));
        auto* avatar = dynamic_cast<qcCustomisableWindowAvatar*>(window->Avatar());
        ASSERT_NE(avatar, nullptr);
        EXPECT_FALSE(avatar->Centred());
        EXPECT_EQ(avatar->TextOffset(), 0u);
        EXPECT_EQ(avatar->NeutralColour(), KcColour(0.6f, 0.451f, 0.0f));
        EXPECT_EQ(avatar->FocusedColour(), KcColour(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(avatar->SelectedColour(), KcColour(1.0f, 0.859f, 0.278f));
    }
    EXPECT_EQ(column, 2u);
}

// Rows live in list boxes that scripts own and delete; the store finds
// them by id, makes again what a box took with it, and takes back what
// ResetWindows detaches.
TEST_F(EmailStoreTest, RowsAreHeldByIdWhileListBoxesComeAndGo)
{
    AddAll({"a", "b", "c"});
    for (unsigned id : {3u, 1u})
        m_store->Archive(id);
    KcWindowManager screen;
    auto rows = [&] {
        std::vector<unsigned> ids;
        for (unsigned n = 0; n < m_store->ArchiveSize(); ++n) {
            const KcWindow* row = m_store->NthInArchive(n)->Window();
            ids.push_back(row ? row->ID() : 0u);
        }
        return ids;
    };
    auto entries = [](const KcListBox& box) {
        std::vector<unsigned> ids;
        for (unsigned id : box.Entries())
            ids.push_back(id);
        return ids;
    };
    auto make_box = [&] {
        auto* box = new KcListBox(&screen);
        box->Set(nullptr, {0, 0, 560, 200}, KcListBox::SELECT_SINGLE, KcList<unsigned>());
        return box;
    };

    m_store->FillArchivedEmailListBox(nullptr);
    KcListBox* box = make_box();
    const std::vector<unsigned> first = rows();
    m_store->FillArchivedEmailListBox(box);
    EXPECT_EQ(entries(*box), first);
    EXPECT_EQ(m_store->NthInArchive(0)->Window()->Parent(), box);
    // Filling the same box again keeps its rows.
    m_store->FillArchivedEmailListBox(box);
    EXPECT_EQ(entries(*box), first);
    EXPECT_EQ(rows(), first);

    // The box goes, and its rows with it; a new box gets new rows.
    delete box;
    EXPECT_EQ(rows(), (std::vector<unsigned>{0, 0}));
    box = make_box();
    m_store->FillArchivedEmailListBox(box);
    const std::vector<unsigned> second = rows();
    EXPECT_EQ(entries(*box), second);
    EXPECT_NE(second, first);

    // Taken back, the rows outlive the box.
    m_store->ResetWindows();
    delete box;
    EXPECT_EQ(rows(), second);
    KcWindow* row = m_store->NthInArchive(1)->Window();
    EXPECT_EQ(row->Parent(), nullptr);
    EXPECT_EQ(row->ViewArea(), (KcRect<int>{0, 0, 550, 10}));
    EXPECT_NE(row->WindowManager(), &screen);
    // A message removed takes the row only the store holds with it.
    const unsigned row_id = row->ID();
    m_store->Remove(m_store->NthInArchive(1)->EmailID());
    EXPECT_EQ(KcWindow::FindWindow(row_id), nullptr);
}

// Saving and loading make no rows; filling a list box gives every archived
// message a row, a loaded one a new row.
TEST_F(EmailStoreTest, AfterSavingAndLoadingTheListGivesEveryArchivedMessageARow)
{
    AddAll({"a", "b"});
    m_store->Archive(1);
    m_store->Archive(2);
    KcWindowManager screen;
    auto* box = new KcListBox(&screen);
    box->Set(nullptr, {0, 0, 560, 200}, KcListBox::SELECT_SINGLE, KcList<unsigned>());
    m_store->FillArchivedEmailListBox(box);
    delete box;
    ASSERT_EQ(m_store->Email(1)->Window(), nullptr);
    const std::string bytes = Serialised(*m_store);
    EXPECT_EQ(m_store->Email(1)->Window(), nullptr);

    qcEmailStore loaded;
    Deserialise(loaded, bytes);
    ASSERT_EQ(loaded.ArchiveSize(), 2u);
    EXPECT_EQ(loaded.NthInArchive(0)->Window(), nullptr);
    KcListBox list(&screen);
    list.Set(nullptr, {0, 0, 560, 200}, KcListBox::SELECT_SINGLE, KcList<unsigned>());
    loaded.FillArchivedEmailListBox(&list);
    EXPECT_EQ(list.NumEntries(), 2u);
    for (unsigned n = 0; n < loaded.ArchiveSize(); ++n) {
        const KcWindow* row = loaded.NthInArchive(n)->Window();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Parent(), &list);
        EXPECT_EQ(KcWindow::Cast(row->FirstChild())->Title(), KcString("Your cargo"));
    }
    loaded.ResetWindows();
}

// A damaged record whose messages share an id: each archived message still
// gets a row of its own, and the archive's list shows them all.
TEST_F(EmailStoreTest, ArchivedMessagesSharingAnIdEachGetARow)
{
    AddAll({"a", "b", "c"});
    m_store->Archive(1);
    m_store->Archive(2);
    std::string bytes = Serialised(*m_store);
    for (const char* body : {"b", "c"}) {
        const std::string id_of_body = archive_testing::Word(0x80000002) + body + '\0';
        const std::size_t at = bytes.find(id_of_body);
        ASSERT_NE(at, std::string::npos) << body;
        bytes.replace(at + id_of_body.size(), 4, archive_testing::Word(1));
    }
    qcEmailStore loaded;
    Deserialise(loaded, bytes);
    ASSERT_EQ(loaded.ArchiveSize(), 2u);
    ASSERT_EQ(loaded.InboxSize(), 1u);

    KcWindowManager screen;
    KcListBox box(&screen);
    box.Set(nullptr, {0, 0, 560, 200}, KcListBox::SELECT_SINGLE, KcList<unsigned>());
    loaded.FillArchivedEmailListBox(&box);
    EXPECT_EQ(box.NumEntries(), 2u);
    const KcWindow* first = loaded.NthInArchive(0)->Window();
    const KcWindow* second = loaded.NthInArchive(1)->Window();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(loaded.NthInInbox(0)->Window(), nullptr);
    loaded.ResetWindows();
}
}  // namespace
