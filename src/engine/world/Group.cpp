#include "engine/world/Group.h"

#include "engine/world/Sim.h"

KM_DEFINE_CLASS(KcGroup, KcObject);

KcGroup::KcGroup() : m_p_parent(nullptr) {}

KcGroup::KcGroup(const KcGroup& other) : KcObject(), m_p_parent(nullptr), m_sims(other.m_sims)
{
    AddGroups(CopiesOfSubgroups(other));
}

// Taking the other group's subgroups themselves would leave two owners to
// delete them, so the target takes copies, as a copy-constructed group does,
// and keeps its own parent, which lists it and nobody else. The copies are
// made before anything is deleted: the other group may be one of this
// group's descendants.
KcGroup& KcGroup::operator=(const KcGroup& other)
{
    if (this == &other) {
        return *this;
    }
    KcObject::operator=(other);
    const KcArray<KiSim*> sims(other.m_sims);
    const KcArray<KcGroup*> copies(CopiesOfSubgroups(other));
    DeleteSubgroups();
    ReleaseSims();
    m_sims = sims;
    AddGroups(copies);
    return *this;
}

KcGroup::~KcGroup()
{
    DeleteSubgroups();
    ReleaseSims();
    if (m_p_parent) {
        m_p_parent->RemoveGroup(this);
    }
}

KcObject* KcGroup::Clone() const
{
    return new KcGroup(*this);
}

void KcGroup::DeleteSubgroups()
{
    while (m_groups.Count() > 0) {
        delete m_groups[0];
    }
}

KcArray<KcGroup*> KcGroup::CopiesOfSubgroups(const KcGroup& other)
{
    KcArray<KcGroup*> copies;
    for (unsigned i = 0; i < other.m_groups.Count(); ++i) {
        copies.Add(new KcGroup(*other.m_groups[i]));
    }
    return copies;
}

void KcGroup::AddGroups(const KcArray<KcGroup*>& groups)
{
    for (unsigned i = 0; i < groups.Count(); ++i) {
        AddGroup(groups[i]);
    }
}

void KcGroup::ReleaseSims()
{
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        Release(*m_sims[i]);
    }
    m_sims.Clear(false);
}

// A copy lists sims that belong to the original; only sims that name this
// group are let go, so the original's members keep their group.
void KcGroup::Release(KiSim& sim) const
{
    if (sim.Group() == this) {
        sim.SetGroup(nullptr);
    }
}

bool KcGroup::IsAncestorOf(const KcGroup& group) const
{
    for (const KcGroup* g = &group; g; g = g->m_p_parent) {
        if (g == this) {
            return true;
        }
    }
    return false;
}

KcGroup* KcGroup::Root()
{
    KcGroup* group = this;
    while (group->m_p_parent) {
        group = group->m_p_parent;
    }
    return group;
}

int KcGroup::FindSim(const KiSim* sim) const
{
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        if (m_sims[i] == sim) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int KcGroup::FindGroup(const KcGroup* group) const
{
    for (unsigned i = 0; i < m_groups.Count(); ++i) {
        if (m_groups[i] == group) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void KcGroup::AddSim(KiSim* sim)
{
    if (!sim) {
        return;
    }
    if (KcGroup* old = sim->Group()) {
        old->RemoveSim(sim);
    }
    m_sims.Add(sim);
    sim->SetGroup(this);
}

void KcGroup::RemoveSim(unsigned index)
{
    if (index >= m_sims.Count()) {
        return;
    }
    Release(*m_sims[index]);
    m_sims.RemoveAt(index);
}

void KcGroup::RemoveSim(KiSim* sim)
{
    const int index = FindSim(sim);
    if (index >= 0) {
        RemoveSim(static_cast<unsigned>(index));
    }
}

void KcGroup::PromoteSim(unsigned index)
{
    if (index == 0 || index >= m_sims.Count()) {
        return;
    }
    KiSim* promoted = m_sims[index];
    m_sims[index] = m_sims[0];
    m_sims[0] = promoted;
}

void KcGroup::AddLeader(KiSim* sim)
{
    if (!sim) {
        return;
    }
    AddSim(sim);
    PromoteSim(m_sims.Count() - 1);
}

// A group taken under itself or under one of its own descendants would close
// a loop that deletion and every walk of the tree would follow for ever.
void KcGroup::AddGroup(KcGroup* group)
{
    if (!group || group->IsAncestorOf(*this)) {
        return;
    }
    if (group->m_p_parent) {
        group->m_p_parent->RemoveGroup(group);
    }
    m_groups.Add(group);
    group->m_p_parent = this;
}

KcGroup* KcGroup::RemoveGroup(unsigned index)
{
    if (index >= m_groups.Count()) {
        return nullptr;
    }
    KcGroup* group = m_groups[index];
    m_groups.RemoveAt(index);
    group->m_p_parent = nullptr;
    return group;
}

KcGroup* KcGroup::RemoveGroup(KcGroup* group)
{
    const int index = FindGroup(group);
    return index >= 0 ? RemoveGroup(static_cast<unsigned>(index)) : nullptr;
}

unsigned KcGroup::TotalSimCount() const
{
    unsigned count = m_sims.Count();
    for (unsigned i = 0; i < m_groups.Count(); ++i) {
        count += m_groups[i]->TotalSimCount();
    }
    return count;
}

// Deleting a subgroup reorders the array, so the walk goes over a copy taken
// before the first deletion.
void KcGroup::Flatten()
{
    const KcArray<KcGroup*> subgroups(m_groups);
    for (unsigned i = 0; i < subgroups.Count(); ++i) {
        subgroups[i]->AddSims(this);
        delete subgroups[i];
    }
    m_groups.Clear(true);
}

// Each sim leaves this group before it joins the target. A copied group lists
// sims that name another group, and the target's AddSim would take them out
// of that group instead, leaving them here for ever.
void KcGroup::AddSims(KcGroup* target)
{
    while (m_sims.Count() > 0) {
        KiSim* sim = m_sims[0];
        RemoveSim(0u);
        target->AddSim(sim);
    }
    for (unsigned i = 0; i < m_groups.Count(); ++i) {
        m_groups[i]->AddSims(target);
    }
}

void KcGroup::Destroy()
{
    DestroySims();
    delete this;
}

// The sims stay listed until the groups are deleted; the world deletes the
// sims themselves at its next cull.
void KcGroup::DestroySims()
{
    for (unsigned i = 0; i < m_sims.Count(); ++i) {
        Release(*m_sims[i]);
        m_sims[i]->Destroy();
    }
    for (unsigned i = 0; i < m_groups.Count(); ++i) {
        m_groups[i]->DestroySims();
    }
}

KcGroup::cSimIterator::cSimIterator(KcGroup& root)
    : m_p_root(&root), m_p_current(&root), m_sim_index(before_first), m_group_index(before_first)
{}

KcGroup* KcGroup::cSimIterator::First()
{
    m_p_current = m_p_root;
    m_sim_index = before_first;
    m_group_index = before_first;
    Next();
    return m_p_current;
}

void KcGroup::cSimIterator::Next()
{
    while (m_p_current && Advance()) {
    }
}

// One step of the walk: true while it must go on to find the next sim.
bool KcGroup::cSimIterator::Advance()
{
    if (m_sim_index != exhausted) {
        if (++m_sim_index < static_cast<int>(m_p_current->SimCount())) {
            return false;
        }
        m_sim_index = exhausted;
    }
    if (m_group_index != exhausted) {
        if (++m_group_index < static_cast<int>(m_p_current->GroupCount())) {
            m_p_current = m_p_current->m_groups[static_cast<unsigned>(m_group_index)];
            m_sim_index = before_first;
            m_group_index = before_first;
            return true;
        }
        m_group_index = exhausted;
    }
    if (m_p_current == m_p_root) {
        m_p_current = nullptr;
        return false;
    }
    KcGroup* finished = m_p_current;
    m_p_current = finished->m_p_parent;
    m_sim_index = exhausted;
    m_group_index = m_p_current->FindGroup(finished);
    return true;
}

KiSim& KcGroup::cSimIterator::Current()
{
    return *m_p_current->m_sims[static_cast<unsigned>(m_sim_index)];
}
