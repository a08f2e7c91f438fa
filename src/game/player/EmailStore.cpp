#include "game/player/EmailStore.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/Archive.h"

KM_DEFINE_CLASS(qcEmail, KcObject);

namespace
{
const char* const email_text = "csv:/text/email";

// Three string lengths, an id and two flags at the least.
constexpr unsigned least_email_bits = 4 * 32 + 2 * 8;

KcString Localised(const KcString& key)
{
    return KcLocalisedText::Instance().Field(key, 0);
}

void SerialiseList(KcArchive& archive, KcList<qcEmail>& list)
{
    unsigned count = list.Count();
    archive << count;
    if (archive.IsStoring()) {
        for (qcEmail& email : list) {
            email.Serialise(archive);
        }
        return;
    }
    list.RemoveAll();
    if (!archive.IsCountPlausible(count, least_email_bits, KcArchive::largest_count)) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        list.AddTail(qcEmail());
        KcList<qcEmail>::Value(list.Tail()).Serialise(archive);
    }
}
}  // namespace

qcEmail::qcEmail(const KcString& sender_key, const KcString& subject_key, const KcString& body_key, bool urgent)
    : m_subject(Localised(subject_key)), m_sender(Localised(sender_key)), m_body(body_key), m_urgent(urgent)
{}

qcEmail::qcEmail(const qcEmail& other) : KcObject(other)
{
    *this = other;
}

qcEmail& qcEmail::operator=(const qcEmail& other)
{
    KcObject::operator=(other);
    m_subject = other.m_subject;
    m_sender = other.m_sender;
    m_body = other.m_body;
    m_email_id = other.m_email_id;
    m_read = other.m_read;
    m_urgent = other.m_urgent;
    return *this;
}

void qcEmail::Serialise(KcArchive& archive)
{
    archive << m_subject << m_sender << m_body << m_email_id << m_read << m_urgent;
}

qcEmailStore::qcEmailStore()
{
    KcLocalisedText::Instance().Add(email_text);
}

qcEmailStore::~qcEmailStore()
{
    KcLocalisedText::Instance().Remove(email_text);
}

qcEmailStore::EmailList::sNode* qcEmailStore::NodeOf(const EmailList& list, unsigned id)
{
    for (EmailList::sNode* node = list.Head(); node; node = EmailList::Next(node)) {
        if (EmailList::Value(node).EmailID() == id) {
            return node;
        }
    }
    return nullptr;
}

qcEmail* qcEmailStore::Nth(const EmailList& list, unsigned n)
{
    EmailList::sNode* node = list.Head();
    for (unsigned i = 0; node && i < n; ++i) {
        node = EmailList::Next(node);
    }
    return node ? &EmailList::Value(node) : nullptr;
}

void qcEmailStore::Add(qcEmail& email)
{
    // Only a damaged saved game holds ids at or past the next one; they are
    // passed over so that no two messages share an id.
    while (m_next_id == 0 || Email(m_next_id)) {
        ++m_next_id;
    }
    email.SetEmailID(m_next_id++);
    m_inbox.AddTail(email);
}

void qcEmailStore::Remove(unsigned id)
{
    if (EmailList::sNode* node = NodeOf(m_inbox, id)) {
        m_inbox.Remove(node);
    } else {
        m_archive.Remove(NodeOf(m_archive, id));
    }
}

void qcEmailStore::Archive(unsigned id)
{
    EmailList::sNode* node = NodeOf(m_inbox, id);
    if (!node) {
        return;
    }
    EmailList::Value(node).MakeNonUrgent();
    m_archive.AddTail(EmailList::Value(node));
    m_inbox.Remove(node);
}

void qcEmailStore::ShuntReadEmailToArchive()
{
    for (EmailList::sNode* node = m_inbox.Head(); node;) {
        EmailList::sNode* next = EmailList::Next(node);
        if (EmailList::Value(node).Read()) {
            Archive(EmailList::Value(node).EmailID());
        }
        node = next;
    }
}

qcEmail* qcEmailStore::Email(unsigned id)
{
    EmailList::sNode* node = NodeOf(m_inbox, id);
    if (!node) {
        node = NodeOf(m_archive, id);
    }
    return node ? &EmailList::Value(node) : nullptr;
}

qcEmail* qcEmailStore::Find(const KcString& body_key)
{
    for (EmailList* list : {&m_inbox, &m_archive}) {
        for (qcEmail& email : *list) {
            if (email.EmailBody() == body_key) {
                return &email;
            }
        }
    }
    return nullptr;
}

unsigned qcEmailStore::Unread() const
{
    unsigned unread = 0;
    for (const qcEmail& email : m_inbox) {
        unread += email.Read() ? 0 : 1;
    }
    return unread;
}

qcEmail* qcEmailStore::NthInInbox(unsigned n) const
{
    return Nth(m_inbox, n);
}

qcEmail* qcEmailStore::NthInArchive(unsigned n) const
{
    return Nth(m_archive, n);
}

void qcEmailStore::Serialise(KcArchive& archive)
{
    SerialiseList(archive, m_inbox);
    SerialiseList(archive, m_archive);
    archive << m_next_id;
}
