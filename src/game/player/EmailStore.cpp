/*
 * Keeps the player's messages in an inbox and an archive, numbers them, makes their list rows and
 * saves and loads both lists. Add puts a numbered copy into the inbox, Archive moves it on and
 * makes its row, and FillArchivedEmailListBox hands the rows to a list box. A message knows its
 * row by window id and not by pointer, so a row deleted by a box is noticed and made again. The
 * store deletes only rows that have no parent and belong to its own window manager. Loading builds
 * a separate record that Take swaps in.
 */
#include "game/player/EmailStore.h"

#include "engine/gui/ListBox.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Archive.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/frontend/WindowAvatarFactory.h"
#include "game/player/ListStyle.h"

#include <memory>

template<>
qcEmailStore* qcSingleton<qcEmailStore>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcEmail, KcObject);

namespace
{
const char* const email_text = "csv:/text/email";

// A list row: the sender and the subject side by side.
constexpr int sender_x = 13;
// The sender column ends at 13 + 165 = 178 and the subject runs from 201 to 201 + 344 = 545, so
// the two do not overlap.
constexpr int sender_width = 165;
constexpr int subject_x = 201;
constexpr int subject_width = 344;
const char* const row_font = "font:/fonts/handelgothic bt_8pt";
const KcColour neutral_colour(0.6f, 0.451f, 0.0f);

// Three string lengths, an id and two flags at the least.
constexpr unsigned least_email_bits = 4 * 32 + 2 * 8;

// Writes or reads the count and then the messages. When loading, the list's own count is
// overwritten by the stored one and the messages are appended.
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
    // The count is checked against 4 * 32 + 2 * 8 = 144 bits a message before anything is
    // appended; an implausible one leaves the list as it was.
    if (!archive.IsCountPlausible(count, least_email_bits, KcArchive::largest_count)) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        // An empty message is appended first and then filled in place, which saves copying it
        // after reading.
        list.AddTail(qcEmail());
        KcList<qcEmail>::Value(list.Tail()).Serialise(archive);
    }
}
}  // namespace

// Subject and sender are looked up here, so the e-mail text table must already be loaded; the
// store's constructor adds it. The body stays a key.
qcEmail::qcEmail(const KcString& sender_key, const KcString& subject_key, const KcString& body_key, bool urgent)
    : m_subject(KcLocalisedText::Instance().Field(subject_key, 0)),
      m_sender(KcLocalisedText::Instance().Field(sender_key, 0)), m_body(body_key), m_urgent(urgent)
{}

qcEmail::qcEmail(const qcEmail& other) : KcObject(other)
{
    *this = other;
}

// The row's window id is copied too, so a copy names the same row as its source until SetWindow
// gives it another.
qcEmail& qcEmail::operator=(const qcEmail& other)
{
    KcObject::operator=(other);
    m_subject = other.m_subject;
    m_sender = other.m_sender;
    m_body = other.m_body;
    m_email_id = other.m_email_id;
    m_read = other.m_read;
    m_urgent = other.m_urgent;
    m_window = other.m_window;
    return *this;
}

KcWindow* qcEmail::Window() const
{
    return KcWindow::FindWindow(m_window);
}

void qcEmail::SetWindow(KcWindow* window)
{
    m_window = window ? window->ID() : 0;
}

// This order is the saved format for both directions. The window id is left out because it only
// has meaning in the running game; a loaded message starts without a row.
void qcEmail::Serialise(KcArchive& archive)
{
    archive << m_subject << m_sender << m_body << m_email_id << m_read << m_urgent;
}

// The window manager is given the factory, so the factory must be made first. The order of the
// members in the class decides this, not the order written here.
qcEmailStore::qcEmailStore()
    : m_p_factory(new qcWindowAvatarFactory),
      m_p_window_manager(new KcWindowManager(m_p_factory, KcString(), KcColour(1.0f, 1.0f, 1.0f)))
{
    KcLocalisedText::Instance().Add(email_text);
}

qcEmailStore::~qcEmailStore()
{
    KcLocalisedText::Instance().Remove(email_text);
    // The rows go before the window manager they belong to, and the manager before the factory it
    // was given.
    DeleteAll(m_inbox);
    DeleteAll(m_archive);
    delete m_p_window_manager;
    delete m_p_factory;
}

void qcEmailStore::DeleteOwnRow(const qcEmail& email) const
{
    KcWindow* row = email.Window();
    // A row with a parent belongs to that window, and a row under another manager is not the
    // store's to delete.
    if (row && !row->Parent() && row->WindowManager() == m_p_window_manager) {
        delete row;
    }
}

void qcEmailStore::DeleteAll(EmailList& list)
{
    for (const qcEmail& email : list) {
        DeleteOwnRow(email);
    }
    list.RemoveAll();
}

// With two messages sharing an id, the one nearer the head is found.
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
    while (m_next_id == 0 || m_ids_ahead.Contains(m_next_id)) {
        // Zero is passed over because it is the id of an unnumbered message. With 5 next and 5 and
        // 7 held, 5 is dropped from the map and the message gets 6; the following one passes over
        // 7 and gets 8.
        m_ids_ahead.Remove(m_next_id++);
    }
    // The id is set before the copy is made, so the caller's message and the stored one agree.
    email.SetEmailID(m_next_id++);
    m_inbox.AddTail(email);
}

void qcEmailStore::ForgetId(unsigned id)
{
    // If two messages hold id 9, removing one lowers the count to 1 and the id stays blocked;
    // removing the other frees it. Ids below the next one are not in the map.
    if (m_ids_ahead.Contains(id) && --m_ids_ahead.Lookup(id) == 0) {
        m_ids_ahead.Remove(id);
    }
}

void qcEmailStore::Remove(unsigned id)
{
    EmailList* list = &m_inbox;
    EmailList::sNode* node = NodeOf(m_inbox, id);
    if (!node) {
        list = &m_archive;
        node = NodeOf(m_archive, id);
    }
    if (node) {
        // The row is found through the message, so it must be deleted before the node.
        DeleteOwnRow(EmailList::Value(node));
        ForgetId(id);
        list->Remove(node);
    }
}

void qcEmailStore::Archive(unsigned id)
{
    EmailList::sNode* node = NodeOf(m_inbox, id);
    if (!node) {
        return;
    }
    EmailList::Value(node).MakeNonUrgent();
    // The archive gets a copy, so a pointer obtained earlier from Email or Find does not lead to
    // the archived message. The row is made for the copy at the tail.
    m_archive.AddTail(EmailList::Value(node));
    m_inbox.Remove(node);
    AddWindow(EmailList::Value(m_archive.Tail()));
}

void qcEmailStore::ShuntReadEmailToArchive()
{
    for (EmailList::sNode* node = m_inbox.Head(); node;) {
        // Archive takes the node out of the inbox, so its successor is fetched first.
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

KcWindow* qcEmailStore::CreateWindowComponent(int x, int width, int height, KcWindow* parent)
{
    auto* component = new KcStaticWindow(m_p_window_manager);
    component->Set(parent, {x, 0, x + width, height});
    component->SetFont(row_font);
    // The styling is applied only if the window's avatar is a customisable one.
    if (qcCustomisableWindowAvatar* customisable = qcCustomisableWindowAvatar::Of(component)) {
        customisable->SetTextFormatting(false, 0);
        customisable->SetStateColours(neutral_colour, list_focused_colour, list_selected_colour);
    }
    return component;
}

// The row is made without a parent, so the store owns it until a box adopts it. Any earlier row id
// of the message is overwritten.
void qcEmailStore::AddWindow(qcEmail& email)
{
    auto* row = new KcWindow(m_p_window_manager);
    row->Set(nullptr, {0, 0, list_row_width, list_row_height});
    CreateWindowComponent(sender_x, sender_width, list_row_height, row)->SetTitle(email.Sender());
    CreateWindowComponent(subject_x, subject_width, list_row_height, row)->SetTitle(email.Subject());
    email.SetWindow(row);
}

void qcEmailStore::FillArchivedEmailListBox(KcListBox* box)
{
    if (!box) {
        return;
    }
    KcList<unsigned> ids;
    for (qcEmail& email : m_archive) {
        KcWindow* row = email.Window();
        // There is no row yet for a loaded message, or none any more if a box deleted it.
        if (!row) {
            AddWindow(email);
            row = email.Window();
        } else if (row->Parent() == box) {
            // The box deletes the children it had before it takes its entries.
            row->SetParent(nullptr);
        }
        ids.AddTail(row->ID());
    }
    box->SetEntries(ids);
}

void qcEmailStore::ResetWindows()
{
    for (const qcEmail& email : m_archive) {
        if (KcWindow* row = email.Window()) {
            const KcRect<int>& area = row->ViewArea();
            // Detaches the row from its box and moves it to the origin at its old size. With the
            // store's manager set again below, DeleteOwnRow will recognise it as the store's own.
            row->Set(nullptr, {0, 0, area.Width(), area.Height()});
            row->SetWindowManager(m_p_window_manager);
        }
    }
}

void qcEmailStore::Serialise(KcArchive& archive)
{
    if (archive.IsStoring()) {
        SerialiseList(archive, m_inbox);
        SerialiseList(archive, m_archive);
        archive << m_next_id;
        return;
    }
    auto loaded = std::make_unique<sRecord>();
    loaded->m_next_id = m_next_id;
    SerialiseList(archive, loaded->m_inbox);
    SerialiseList(archive, loaded->m_archive);
    archive << loaded->m_next_id;
    // The callback owns the record, and the store's own lists stay untouched until it runs.
    archive.WhenWhole([this, loaded = std::move(loaded)] { Take(*loaded); });
}

void qcEmailStore::Take(sRecord& loaded)
{
    // The old rows are deleted with their messages before the lists are swapped; afterwards their
    // ids would be lost.
    DeleteAll(m_inbox);
    DeleteAll(m_archive);
    m_inbox.Swap(loaded.m_inbox);
    m_archive.Swap(loaded.m_archive);
    m_next_id = loaded.m_next_id;
    m_ids_ahead.RemoveAll();
    for (const EmailList* list : {&m_inbox, &m_archive}) {
        for (const qcEmail& email : *list) {
            // Counts the ids that Add must step around. With 10 next and ids 12, 12 and 15 loaded,
            // the map holds 2 for 12 and 1 for 15.
            if (email.EmailID() >= m_next_id) {
                ++m_ids_ahead[email.EmailID()];
            }
        }
    }
}
