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

void qcEmailStore::Add(qcEmail& email)
{
    email.SetEmailID(m_next_id++);
    m_inbox.AddTail(email);
}

void qcEmailStore::Serialise(KcArchive& archive)
{
    SerialiseList(archive, m_inbox);
    SerialiseList(archive, m_archive);
    archive << m_next_id;
}
