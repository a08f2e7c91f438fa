#pragma once

#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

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
};

// The player's inbox and archive of e-mail, in arrival order, numbering the
// messages as they arrive. Ids are never reused within a game.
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

    // The saved game's record; loading replaces both lists.
    void Serialise(KcArchive& archive);

private:
    typedef KcList<qcEmail> EmailList;

    static EmailList::sNode* NodeOf(const EmailList& list, unsigned id);
    static qcEmail* Nth(const EmailList& list, unsigned n);

    EmailList m_inbox;
    EmailList m_archive;
    unsigned m_next_id = 1;
};
