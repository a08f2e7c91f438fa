/*
 * Keeps the factions, their feelings towards one another and a table that finds a faction by
 * allegiance. Creating a faction only raises the shared dirty flag; the next lookup by allegiance
 * walks the qcFaction instances and refills the table. Feelings are stored by allegiance while
 * callers pass faction ids, so each access first resolves the id to its faction. The static band
 * limits serve both to classify a feeling and to supply the neutral level used as a fallback.
 * Saving writes one record for each listed allegiance, and loading builds a separate set before it
 * replaces the current one.
 */
#include "game/universe/Factions.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"

template<>
qcFactions* qcSingleton<qcFactions>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcFaction, KcObject);
KM_DEFINE_ABSTRACT_CLASS(qcFactions, KcObject);

// FeelingType and FeelingLevel do not read these four but m_boundaries, into which the qcFactions
// constructor copies them. The band tests rely on the values rising from first to last.
float qcFactions::m_hate_dislike = -0.6f;
float qcFactions::m_dislike_neutral = -0.2f;
float qcFactions::m_neutral_like = 0.2f;
float qcFactions::m_like_love = 0.6f;
// Starts true, so the first lookup fills the table even if nothing has marked it yet.
bool qcFactions::m_dirty = true;
// Holds usable limits from the start, so feelings can be classified before a qcFactions object
// exists.
float qcFactions::m_boundaries[4] = {-0.6f, -0.2f, 0.2f, 0.6f};

KM_BEGIN_PROPERTIES(qcFactions)
KM_STATIC_PROPERTY(qcFactions::m_hate_dislike, "hate_dislike", KtFloat),
    KM_STATIC_PROPERTY(qcFactions::m_dislike_neutral, "dislike_neutral", KtFloat),
    KM_STATIC_PROPERTY(qcFactions::m_neutral_like, "neutral_like", KtFloat),
    KM_STATIC_PROPERTY(qcFactions::m_like_love, "like_love", KtFloat), KM_END_PROPERTIES(qcFactions, KcObject);

namespace
{
const char* const faction_names = "csv:/text/faction_names";

// Tells whether the number may index m_table: 0 and 54 pass, -1 and 55 do not.
bool IsAllegiance(QeAllegiance allegiance)
{
    return allegiance >= 0 && allegiance < qcFactions::allegiance_count;
}

// With the default limits this is (-0.2 + 0.2) / 2 = 0.
float NeutralLevel()
{
    return qcFactions::FeelingLevel(qcFactions::FT_Neutral);
}
}  // namespace

qcFaction::qcFaction()
{
    for (QeAllegiance a = 0; a < qcFactions::allegiance_count; ++a) {
        m_feelings.Add(0.0f);
    }
    qcFactions::SetDirty();
}

qcFaction::qcFaction(const KcString& name, QeAllegiance allegiance) : m_allegiance(allegiance)
{
    SetName(name);
    for (QeAllegiance a = 0; a < qcFactions::allegiance_count; ++a) {
        m_feelings.Add(NeutralLevel());
    }
    // For allegiance 3, slot 3 becomes 1 and the other slots keep the neutral level.
    if (!IsNeutral()) {
        SetFeelingAt(allegiance, 1.0f);
    }
    qcFactions::SetDirty();
}

qcFaction::qcFaction(const qcFaction& other) : KcObject(other)
{
    *this = other;
    qcFactions::SetDirty();
}

qcFaction& qcFaction::operator=(const qcFaction& other)
{
    KcObject::operator=(other);
    m_feelings = other.m_feelings;
    m_allegiance = other.m_allegiance;
    return *this;
}

// Slots opened between the old end and the allegiance are neutral.
void qcFaction::SetFeelingAt(QeAllegiance allegiance, float x)
{
    // A negative number would turn into a huge unsigned index below.
    if (allegiance < 0) {
        return;
    }
    const unsigned index = static_cast<unsigned>(allegiance);
    while (m_feelings.Count() < index) {
        m_feelings.Add(NeutralLevel());
    }
    m_feelings[index] = x;
}

// The feeling is found by the other faction's allegiance, not by its id, so factions with the same
// allegiance share one feeling. The bounds test matters because a loaded record may hold fewer
// than 55 feelings.
float qcFaction::Feeling(unsigned faction_id) const
{
    const qcFaction* other = qcFactions::FindFaction(faction_id);
    if (!other || other->m_allegiance < 0 || static_cast<unsigned>(other->m_allegiance) >= m_feelings.Count()) {
        return NeutralLevel();
    }
    return m_feelings[static_cast<unsigned>(other->m_allegiance)];
}

void qcFaction::SetFeeling(unsigned faction_id, float x)
{
    const qcFaction* other = qcFactions::FindFaction(faction_id);
    if (!other) {
        return;
    }
    // The lower limit below is tested in negated form because a plain x < -1 is false for
    // not-a-number and would let it through.
    if (IsNeutral()) {
        x = NeutralLevel();
    } else if (!(x >= -1.0f)) {
        x = -1.0f;
    } else if (x > 1.0f) {
        x = 1.0f;
    }
    SetFeelingAt(other->m_allegiance, x);
}

// The step is a share of the distance left to -1, so repeated penalties get smaller. With x = -2
// and a feeling of 0.2, e is -0.5 and the result is 0.2 - 0.5 * 1.2 = -0.4; the same call again
// gives -0.7.
void qcFaction::AdjustFeeling(unsigned faction_id, float x)
{
    const qcFaction* other = qcFactions::FindFaction(faction_id);
    if (!other || IsNeutral() || other->IsNeutral()) {
        return;
    }
    float e = 0.25f * x;
    // From x = -4 downwards the whole remaining distance is taken; a larger share would overshoot
    // -1.
    if (e < -1.0f) {
        e = -1.0f;
    }
    if (e < 0.0f) {
        const float f = Feeling(faction_id);
        SetFeelingAt(other->m_allegiance, f + e * (f + 1.0f));
    }
}

KcString qcFaction::FactionPrefix() const
{
    return KcLocalisedText::Instance().Field(Name(), 1);
}

void qcFaction::Serialise(KcArchive& archive)
{
    // Load does the range and size checks. Its result is dropped here, so a caller that must know
    // about a failure calls Load itself.
    if (archive.IsLoading()) {
        Load(archive);
        return;
    }
    KcObject::Serialise(archive);
    // The count goes first because Load sizes the array from it; both methods must keep the same
    // order.
    unsigned count = m_feelings.Count();
    archive << count;
    for (float& feeling : m_feelings) {
        archive << feeling;
    }
    archive << m_allegiance;
}

// On failure the object may already hold new base data and feelings, though its allegiance is
// unchanged, so the caller should discard it as qcFactions::Load does.
bool qcFaction::Load(KcArchive& archive)
{
    KcObject::Serialise(archive);
    constexpr uint64_t word_bits = 32;
    unsigned count = 0;
    if (archive.BitsLeft() < word_bits) {
        KDebugSignalError(error_faction_record_past_end);
        return false;
    }
    // The size test that follows is done in 64 bits, since a count of 4294967295 plus one would
    // wrap to 0 in 32 bits and pass. A count of 55 needs 56 words, or 1792 bits.
    archive << count;
    // The feelings and the allegiance after them.
    if ((static_cast<uint64_t>(count) + 1) * word_bits > archive.BitsLeft()) {
        KDebugSignalError(error_faction_record_past_end);
        return false;
    }
    m_feelings.Clear(false);
    m_feelings.SetSize(count);
    for (float& feeling : m_feelings) {
        archive << feeling;
    }
    // Read into a local, so that a refused number does not reach m_allegiance.
    QeAllegiance allegiance = 0;
    archive << allegiance;
    if (!IsAllegiance(allegiance)) {
        KDebugSignalError(error_faction_bad_allegiance);
        return false;
    }
    m_allegiance = allegiance;
    return true;
}

qcFactions::qcFactions()
{
    m_p_neutral = new qcFaction("Neutral", 0);
    // The limits are taken over here only; a later change to the four properties does not move the
    // bands until another object is constructed.
    m_boundaries[0] = m_hate_dislike;
    m_boundaries[1] = m_dislike_neutral;
    m_boundaries[2] = m_neutral_like;
    m_boundaries[3] = m_like_love;
    SetDirty();
    KcLocalisedText::Instance().Add(faction_names);
}

qcFactions::~qcFactions()
{
    // Clean spares the neutral faction and compares against its pointer, so that faction is
    // deleted separately and afterwards.
    Clean();
    KcLocalisedText::Instance().Remove(faction_names);
    delete m_p_neutral;
    SetDirty();
}

// No further registration is needed, as the next rebuild finds the new instance. Clean or a
// successful load deletes it, so a pointer kept by the caller can go stale.
qcFaction* qcFactions::CreateFaction(const KcString& name, QeAllegiance allegiance)
{
    return new qcFaction(name, allegiance);
}

qcFaction* qcFactions::FindFaction(unsigned id)
{
    return KObjectCast<qcFaction>(id);
}

qcFaction* qcFactions::FindFaction(const KcString& name)
{
    return static_cast<qcFaction*>(KcRegistry::Instance().FindInstance(name, qcFaction::StaticClassID(), false));
}

qcFaction* qcFactions::FindFactionByAllegiance(QeAllegiance allegiance)
{
    RebuildIfDirty();
    // The range test must come first because it guards the index into m_table.
    if (!IsAllegiance(allegiance) || !m_table[allegiance]) {
        return m_p_neutral;
    }
    return m_table[allegiance];
}

// The list has 54 entries in ascending order of allegiance.
KcList<qcFaction*> qcFactions::Factions()
{
    RebuildIfDirty();
    KcList<qcFaction*> factions;
    for (QeAllegiance a = 0; a < allegiance_count; ++a) {
        if (a != unlisted_allegiance) {
            factions.AddTail(m_table[a]);
        }
    }
    return factions;
}

// With the default limits 0.3 is like, 0.2 neutral and -0.6 hate. Not-a-number fails every
// comparison and ends as hate.
qcFactions::eFeelingType qcFactions::FeelingType(float x)
{
    if (x > m_boundaries[2]) {
        return x > m_boundaries[3] ? FT_Love : FT_Like;
    }
    if (x > m_boundaries[1]) {
        return FT_Neutral;
    }
    return x > m_boundaries[0] ? FT_Dislike : FT_Hate;
}

// The outer bands take -1 and 1 as their far ends. From hate to love the default limits give -0.8,
// -0.4, 0, 0.4 and 0.8.
float qcFactions::FeelingLevel(int type)
{
    switch (type) {
    case FT_Hate: return (m_boundaries[0] - 1.0f) / 2.0f;
    case FT_Dislike: return (m_boundaries[0] + m_boundaries[1]) / 2.0f;
    case FT_Neutral: return (m_boundaries[1] + m_boundaries[2]) / 2.0f;
    case FT_Like: return (m_boundaries[2] + m_boundaries[3]) / 2.0f;
    case FT_Love: return (m_boundaries[3] + 1.0f) / 2.0f;
    default: return 0.0f;
    }
}

void qcFactions::RebuildIfDirty()
{
    if (m_dirty) {
        Rebuild();
    }
}

// A faction whose allegiance lies outside the table is left out of it.
void qcFactions::Rebuild()
{
    // Entries are cleared first, since their factions may have been deleted after the last
    // rebuild.
    for (qcFaction*& entry : m_table) {
        entry = nullptr;
    }
    m_table[0] = m_p_neutral;
    KcClass* faction_class = qcFaction::StaticClass();
    KcMapIterator<unsigned, KcObject*> it = faction_class->InstanceIterator();
    for (it.First(); !it.IsDone(); it.Next()) {
        qcFaction* faction = static_cast<qcFaction*>(it.Current());
        // When two factions share an allegiance, the one visited last holds the slot.
        if (IsAllegiance(faction->Allegiance())) {
            m_table[faction->Allegiance()] = faction;
        }
    }
    m_dirty = false;
}

void qcFactions::DeleteFactionsExcept(const KcArray<qcFaction*>& kept)
{
    // Factions are gathered here and deleted after the walk, so the iterator is not in use while
    // instances go away.
    KcArray<qcFaction*> doomed;
    KcClass* faction_class = qcFaction::StaticClass();
    KcMapIterator<unsigned, KcObject*> it = faction_class->InstanceIterator();
    for (it.First(); !it.IsDone(); it.Next()) {
        qcFaction* faction = static_cast<qcFaction*>(it.Current());
        bool keep = faction == m_p_neutral;
        for (qcFaction* k : kept) {
            keep = keep || faction == k;
        }
        if (!keep) {
            doomed.Add(faction);
        }
    }
    for (qcFaction* faction : doomed) {
        delete faction;
    }
    // The table may still point at deleted factions; the flag has it refilled before the next
    // lookup.
    SetDirty();
}

void qcFactions::Clean()
{
    DeleteFactionsExcept(KcArray<qcFaction*>());
}

void qcFactions::Serialise(KcArchive& archive)
{
    if (archive.IsLoading()) {
        Load(archive);
        return;
    }
    RebuildIfDirty();
    // This always writes 53 records without a count, so Load must run through the same
    // allegiances.
    for (QeAllegiance a = 1; a < allegiance_count; ++a) {
        if (a != unlisted_allegiance) {
            (m_table[a] ? m_table[a] : m_p_neutral)->Serialise(archive);
        }
    }
}

// The records are read into new factions first, so that a damaged archive
// leaves the live table as it was. Neutral records stand for allegiances
// that had no faction and make none.
void qcFactions::Load(KcArchive& archive)
{
    KcArray<qcFaction*> loaded;
    bool whole = true;
    for (QeAllegiance a = 1; a < allegiance_count && whole; ++a) {
        if (a == unlisted_allegiance) {
            continue;
        }
        qcFaction* faction = new qcFaction();
        // The loop variable only counts records; the allegiance comes from the record itself. A
        // faction that fails to read is deleted below, the earlier ones by drop.
        whole = faction->Load(archive);
        if (whole && !faction->IsNeutral()) {
            loaded.Add(faction);
        } else {
            delete faction;
        }
    }
    // The list is captured by value, so the callback does not depend on the local array once this
    // function has returned.
    auto drop = [loaded] {
        for (qcFaction* faction : loaded) {
            delete faction;
        }
    };
    if (!whole) {
        drop();
        SetDirty();
        return;
    }
    // The new factions now belong to the two callbacks: the first makes them the current set, the
    // second deletes them.
    archive.WhenWhole(
        [this, loaded] {
            DeleteFactionsExcept(loaded);
            // Rebuilt at once, because the table may still point at the factions just deleted.
            Rebuild();
        },
        drop);
}
