#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Iterator.h"
#include "engine/utils/Object.h"

class KiSim;

// Sims that belong together (a wing, a convoy), with subgroups forming a
// tree. The first sim is the leader. A group owns its subgroups but not its
// sims, and no world owns groups.
class KcGroup : public KcObject
{
    KM_DECLARE_CLASS(KcGroup);

    KcGroup();
    // Same member sims (their group is left alone) and copies of every
    // subgroup; a new object with its own id, no name and no parent.
    KcGroup(const KcGroup& other);
    KcGroup& operator=(const KcGroup& other);
    ~KcGroup() override;

    KcObject* Clone() const override;

    // Depth first over a group tree: a group's own sims, then each subgroup's
    // subtree in order. It never climbs above the group it was made for.
    class cSimIterator : public KiIterator<KiSim, KcGroup>
    {
    public:
        explicit cSimIterator(KcGroup& root);
        cSimIterator(const cSimIterator& other) = default;
        cSimIterator& operator=(const cSimIterator& other) = default;

        // The group of the first sim, null for a tree without sims.
        KcGroup* First() override;
        void Next() override;
        bool IsDone() const override { return m_p_current == nullptr; }
        KiSim& Current() override;

    private:
        // Index values besides real positions.
        static constexpr int before_first = -1;
        static constexpr int exhausted = -2;

        // Moves into the next subgroup or back up; false when the walk is over
        // or stands on a sim.
        bool Advance();

        KcGroup* m_p_root;
        KcGroup* m_p_current;
        int m_sim_index;
        int m_group_index;
    };

    KcGroup* Parent() const { return m_p_parent; }
    KcGroup* Root();

    const KcArray<KiSim*>& Sims() const { return m_sims; }
    unsigned SimCount() const { return m_sims.Count(); }
    KiSim* Sim(unsigned i) const { return i < m_sims.Count() ? m_sims[i] : nullptr; }
    KiSim* Leader() const { return Sim(0); }
    int FindSim(const KiSim* sim) const;

    const KcArray<KcGroup*>& Groups() const { return m_groups; }
    unsigned GroupCount() const { return m_groups.Count(); }
    KcGroup* Group(unsigned i) const { return i < m_groups.Count() ? m_groups[i] : nullptr; }
    int FindGroup(const KcGroup* group) const;

    // Takes the sim out of any group it is in (this one too), so adding a
    // member again moves it to the end.
    void AddSim(KiSim* sim);
    // The last sim fills the freed place.
    void RemoveSim(unsigned index);
    void RemoveSim(KiSim* sim);
    void RemoveLeader() { RemoveSim(0u); }
    // Swaps the leader with the sim at the index.
    void PromoteSim(unsigned index);
    // Makes the sim the leader, adding it when it is not a member.
    void AddLeader(KiSim* sim);

    // Ignored for this group itself or one of its ancestors.
    void AddGroup(KcGroup* group);
    // The subgroup, no longer parented and no longer owned, or null.
    KcGroup* RemoveGroup(unsigned index);
    KcGroup* RemoveGroup(KcGroup* group);

    unsigned TotalSimCount() const;
    // Every sim of the tree becomes a direct member; the subgroups go.
    void Flatten();
    // Destroys every sim of the tree and deletes this group.
    void Destroy();

protected:
    // Moves every sim of this subtree into the target.
    void AddSims(KcGroup* target);

private:
    void DestroySims();
    void DeleteSubgroups();
    static KcArray<KcGroup*> CopiesOfSubgroups(const KcGroup& other);
    void AddGroups(const KcArray<KcGroup*>& groups);
    // True for this group itself too.
    bool IsAncestorOf(const KcGroup& group) const;
    // Empties the sim list, letting go of the members.
    void ReleaseSims();
    void Release(KiSim& sim) const;

    KcGroup* m_p_parent;
    KcArray<KiSim*> m_sims;
    KcArray<KcGroup*> m_groups;
};
