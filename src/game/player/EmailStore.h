#pragma once

#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

class KcListBox;
class KcWindow;
class KcWindowManager;
class KiWindowAvatarFactory;

// One e-mail message of the single-player game. Its body key identifies it;
// subject and sender are kept as their localised texts.
class qcEmail : public KcObject
{
    KM_DECLARE_CLASS(qcEmail);

public:
    qcEmail() = default;
    qcEmail(const KcString& sender_key, const KcString& subject_key, const KcString& body_key, bool urgent);
    qcEmail(const qcEmail& other);
    qcEmail& operator=(const qcEmail& other);
    bool operator==(const qcEmail& other) const { return m_email_id == other.m_email_id; }

    const KcString& Subject() const { return m_subject; }
    const KcString& Sender() const { return m_sender; }
    const KcString& EmailBody() const { return m_body; }
    unsigned EmailID() const { return m_email_id; }
    bool Read() const { return m_read; }
    bool Urgent() const { return m_urgent; }
    void SetRead() { m_read = true; }
    // The message's list row, looked up by its id: null until made, and once
    // whoever held it deleted it.
    KcWindow* Window() const;
    void SetWindow(KcWindow* window);

    // Subject, sender, body key, id, read and urgent flags.
    void Serialise(KcArchive& archive) override;

protected:
    friend class qcEmailStore;
    void SetEmailID(unsigned id) { m_email_id = id; }
    void MakeNonUrgent() { m_urgent = false; }

private:
    KcString m_subject;
    KcString m_sender;
    KcString m_body;
    unsigned m_email_id = 0;
    bool m_read = false;
    bool m_urgent = false;
    unsigned m_window = 0;
};

// The player's inbox and archive of e-mail, in arrival order, numbering the
// messages as they arrive. Ids are never reused within a game. An archived
// message has a list row (sender and subject) from when it is archived or
// first listed, which the archive screen's list box adopts; the store's own
// window manager holds the rows no box holds.
class qcEmailStore : public qcSingleton<qcEmailStore>
{
public:
    qcEmailStore();
    ~qcEmailStore();
    qcEmailStore(const qcEmailStore&) = delete;
    qcEmailStore& operator=(const qcEmailStore&) = delete;

    // A copy of the message goes into the inbox with the next id; the
    // message itself is given the id too.
    void Add(qcEmail& email);
    // From the inbox, or else from the archive.
    void Remove(unsigned id);
    // Moves a message of the inbox to the archive, no longer urgent; nothing
    // for an id the inbox does not hold.
    void Archive(unsigned id);
    // Archives every read message of the inbox, in inbox order.
    void ShuntReadEmailToArchive();

    // Inbox first, then archive; null when none.
    qcEmail* Email(unsigned id);
    qcEmail* Find(const KcString& body_key);

    unsigned InboxSize() const { return m_inbox.Count(); }
    unsigned ArchiveSize() const { return m_archive.Count(); }
    unsigned Unread() const;
    // Counted from 0; null past the end.
    qcEmail* NthInInbox(unsigned n) const;
    qcEmail* NthInArchive(unsigned n) const;

    // The box's entries become the archived messages' rows, in archive order;
    // a row gone with an earlier box is made again.
    void FillArchivedEmailListBox(KcListBox* box);
    // Takes every row back from the boxes that hold it.
    void ResetWindows();

    // The saved game's record; loading replaces both lists. Messages read
    // back get their rows when a list box is filled with them.
    void Serialise(KcArchive& archive);

private:
    typedef KcList<qcEmail> EmailList;

    // A record read aside.
    struct sRecord
    {
        EmailList m_inbox;
        EmailList m_archive;
        unsigned m_next_id = 1;
    };

    static EmailList::sNode* NodeOf(const EmailList& list, unsigned id);
    static qcEmail* Nth(const EmailList& list, unsigned n);

    // A new row for the message itself: a damaged record may give two
    // messages one id.
    void AddWindow(qcEmail& email);
    KcWindow* CreateWindowComponent(int x, int width, int height, KcWindow* parent);
    // Rows only the store holds are deleted with their messages.
    void DeleteOwnRow(const qcEmail& email) const;
    void DeleteAll(EmailList& list);
    void Take(sRecord& loaded);
    // A message removed no longer holds its id against the next ones.
    void ForgetId(unsigned id);

    EmailList m_inbox;
    EmailList m_archive;
    unsigned m_next_id = 1;
    // How many messages hold each id at or past the next one.
    KcMap<unsigned, unsigned> m_ids_ahead;
    KiWindowAvatarFactory* m_p_factory = nullptr;
    KcWindowManager* m_p_window_manager = nullptr;
};

template<>
qcEmailStore* qcSingleton<qcEmailStore>::m_p_instance;
