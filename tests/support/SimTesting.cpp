/*
 * Provides a sim and an avatar that record what the engine does to them, and a folder from which
 * their templates load. Each counting override of KcTestSim raises its counter first; some then
 * pass the call on to KiSim, while others only record it, so the base behaviour does not run for
 * those. The static live counts rise in both constructors and fall in the destructor, so a test
 * can compare them before and after to find objects that were not deleted.
 */
#include "support/SimTesting.h"

#include "engine/resources/ResourceManager.h"

KM_DEFINE_CLASS(KcTestSim, KiSim);
KM_BEGIN_PROPERTIES(KcTestSim)
KM_PROPERTY(KcTestSim, m_weakly_parented, "weakly_parented", KtBool,
            KcClass::property_readable | KcClass::property_writable),
    KM_PROPERTY(KcTestSim, m_fail_load, "fail_load", KtBool, KcClass::property_readable | KcClass::property_writable)
        KM_END_PROPERTIES(KcTestSim, KiSim);

// Shared by all tests in the process, so a difference between two readings says more than the
// value itself.
int KcTestSim::s_alive = 0;

KcTestSim::KcTestSim()
{
    ++s_alive;
}

// A clone starts with no calls counted.
KcTestSim::KcTestSim(const KcTestSim& other)
    : KiSim(other), m_weakly_parented(other.m_weakly_parented), m_fail_load(other.m_fail_load)
{
    ++s_alive;
}

KcTestSim::~KcTestSim()
{
    --s_alive;
}

KcObject* KcTestSim::Clone() const
{
    // The copy constructor carries over the two template properties but leaves the counters at
    // zero and the last-seen pointers null. The caller receives a new heap object.
    return new KcTestSim(*this);
}

void KcTestSim::Destroy()
{
    ++m_calls.m_destroy;
    KiSim::Destroy();
}

bool KcTestSim::Load(const KcINIFile& ini)
{
    ++m_calls.m_load;
    // The base Load runs first even when failure is wanted, because the template's "fail_load" has
    // to be read into the member before it is tested.
    return KiSim::Load(ini) && !m_fail_load;
}

void KcTestSim::Think(float dt)
{
    ++m_calls.m_think;
    KiSim::Think(dt);
}

void KcTestSim::Simulate(float dt)
{
    ++m_calls.m_simulate;
    KiSim::Simulate(dt);
}

void KcTestSim::UpdateAvatar()
{
    ++m_calls.m_update_avatar;
    KiSim::UpdateAvatar();
}

void KcTestSim::OnMovingOutOfRange()
{
    // Only counted: the range notifications do not reach KiSim.
    ++m_calls.m_moving_out_of_range;
}

void KcTestSim::OnOutOfRange()
{
    ++m_calls.m_out_of_range;
}

void KcTestSim::OnMovingIntoRange()
{
    ++m_calls.m_moving_into_range;
}

void KcTestSim::OnBecomeCollidee()
{
    ++m_calls.m_become_collidee;
}

void KcTestSim::OnPotentialCollision(const KiSim& other, const tVector&)
{
    ++m_calls.m_potential_collision;
    // The pointer is borrowed and is not cleared when the other sim dies, so it is fit for
    // comparing but not for use after that.
    m_p_last_other = &other;
}

bool KcTestSim::ProcessContact(KiSim& other, const tPosition& point, const tVector& normal)
{
    ++m_calls.m_process_contact;
    m_p_last_other = &other;
    // The base class decides the result. Anything it calls in turn, such as another override here,
    // is counted separately.
    return KiSim::ProcessContact(other, point, normal);
}

void KcTestSim::OnCollision(KiSim& other, const tPosition& point, const tVector& normal)
{
    ++m_calls.m_collision;
    m_p_last_other = &other;
    KiSim::OnCollision(other, point, normal);
}

void KcTestSim::OnNetworkCollision(KiSim& other, const tPosition&, const tVector&)
{
    ++m_calls.m_network_collision;
    // Only recorded, unlike OnCollision, which also lets KiSim respond.
    m_p_last_other = &other;
}

void KcTestSim::OnBecomeInteresting()
{
    ++m_calls.m_become_interesting;
    KiSim::OnBecomeInteresting();
}

void KcTestSim::OnBecomeUninteresting()
{
    ++m_calls.m_become_uninteresting;
}

void KcTestSim::OnAttachSubsim(KcSubsim&)
{
    ++m_calls.m_attach_subsim;
}

void KcTestSim::OnDetachSubsim(KcSubsim&)
{
    ++m_calls.m_detach_subsim;
}

void KcTestSim::OnAttachChild(KiSim* child)
{
    ++m_calls.m_attach_child;
    // Recorded before the base call, so the child is already noted while KiSim handles it.
    m_p_last_child = child;
    KiSim::OnAttachChild(child);
}

void KcTestSim::OnDetachChild(KiSim* child)
{
    ++m_calls.m_detach_child;
    m_p_last_child = child;
    KiSim::OnDetachChild(child);
}

void KcTestSim::OnAttachToParent(KiSim* parent)
{
    ++m_calls.m_attach_to_parent;
    m_p_last_parent = parent;
}

void KcTestSim::OnDetachFromParent(KiSim* parent)
{
    ++m_calls.m_detach_from_parent;
    m_p_last_parent = parent;
}

KM_DEFINE_CLASS(KcTestAvatar, KiSceneNode);

int KcTestAvatar::s_alive = 0;

KcTestAvatar::KcTestAvatar()
{
    ++s_alive;
}

// A clone starts with no OnHide counted.
KcTestAvatar::KcTestAvatar(const KcTestAvatar& other) : KiSceneNode(other)
{
    ++s_alive;
}

KcTestAvatar::~KcTestAvatar()
{
    --s_alive;
}

KcTestAvatar* KcTestAvatar::Clone() const
{
    return new KcTestAvatar(*this);
}

void KcTestAvatar::OnHide()
{
    ++m_hides;
}

// The manager's search list is rebuilt so that it holds "." again, whatever
// paths earlier tests added.
KcTemplateFolder::KcTemplateFolder()
{
    // The folder must be the working directory before the search list is rebuilt, since "." stands
    // for it.
    m_folder.Enter();
    KcResourceManager::Instance().OnPropertiesChanged();
}

// Models the templates' avatars loaded stay cached once nothing holds them;
// they go with the folder they came from.
KcTemplateFolder::~KcTemplateFolder()
{
    // This body runs before the member m_folder is destroyed, so the purge happens while the
    // folder object still exists.
    KcResourceManager::Instance().PurgeUnreferencedResources();
}

void KcTemplateFolder::Write(const std::string& relative, const std::string& text) const
{
    std::string content;
    for (const char c : text) {
        // A line feed gets a carriage return only when none precedes it, so text that already has
        // CR LF is not doubled; a line feed at the very start gets one too.
        if (c == '\n' && (content.empty() || content.back() != '\r'))
            content += '\r';
        content += c;
    }
    m_folder.Write(relative, content);
}

KcString KcTemplateFolder::WriteTemplate(const std::string& name, const std::string& text) const
{
    Write(name + ".ini", text);
    // The URL leaves out the extension: the name "sims/ship" writes "sims/ship.ini" and gives
    // "ini:/sims/ship".
    return KcString(("ini:/" + name).c_str());
}

std::string KcTemplateFolder::ClassSection(const std::string& class_name)
{
    return "[Class]\nname=" + class_name + "\n";
}
