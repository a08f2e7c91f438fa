/*
 * Saves and restores a task's state through one archive operator, which writes when storing and
 * reads when loading. Serialise passes the progress and the function name, then hands over to
 * StoreProperties or LoadProperties. These share one layout, a count followed by that many pairs
 * of name and value, so they must change together.
 */
#include "engine/script/ScriptState.h"

#include "engine/utils/Archive.h"
#include "engine/utils/Debug.h"

KM_DEFINE_CLASS(KcScriptState, KcObject);

KcScriptState::KcScriptState() : m_progress(0), m_locked(false) {}

void KcScriptState::SetProgress(int progress)
{
    if (!m_locked) {
        m_progress = progress;
    }
}

void KcScriptState::Serialise(KcArchive& archive)
{
    if (m_locked) {
        KTrace(3, "Try to serialise a locked state. Intial function: %s\n", m_initial_function.CString());
    }
    archive << m_progress << m_initial_function;
    if (archive.IsStoring()) {
        StoreProperties(archive);
    } else {
        LoadProperties(archive);
    }
}

// User properties are described as writable too, so they go out twice: once
// among the descriptions and once more on their own.
void KcScriptState::StoreProperties(KcArchive& archive)
{
    const KcList<sPropertyInfo> descriptions = PropertyDescriptions();
    const PropertyValues* user = UserProperties();
    // The count goes out before the pairs, so it is worked out first. It must equal what the two
    // loops below write, or loading would stop short or read past them: 3 writable descriptions
    // and 2 user properties give 5.
    unsigned count = user ? user->Count() : 0;
    for (auto* node = descriptions.Head(); node; node = node->m_p_next) {
        count += (node->m_value.m_flags & KcClass::property_writable) != 0 ? 1 : 0;
    }
    archive << count;
    for (auto* node = descriptions.Head(); node; node = node->m_p_next) {
        if ((node->m_value.m_flags & KcClass::property_writable) != 0) {
            KcString name = node->m_value.m_name;
            KcValue value = Property(name);
            archive << name << value;
        }
    }
    if (!user) {
        return;
    }
    for (auto* node = user->FirstNode(); node; node = user->NextNode(node)) {
        KcString name = node->m_key;
        KcValue value = node->m_value;
        archive << name << value;
    }
}

void KcScriptState::LoadProperties(KcArchive& archive)
{
    unsigned count = 0;
    archive << count;
    // A name and a value take at least two bytes.
    if (!archive.IsCountPlausible(count, 16, KcArchive::largest_count)) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        KcString name;
        KcValue value;
        archive << name << value;
        // A name the object does not know is kept as a user property rather than dropped.
        if (IsProperty(name)) {
            SetProperty(name, value);
        } else {
            AddUserProperty(name, value);
        }
    }
}
