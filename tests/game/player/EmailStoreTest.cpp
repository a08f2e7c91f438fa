#include "game/player/EmailStore.h"

#include "support/ArchiveTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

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
}  // namespace
