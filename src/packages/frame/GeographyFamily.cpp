/*
 * Answers script queries about a family of objects, such as the nearest sim in a set, with the
 * class, range and test taken from an sGeographyFamily. Ids pass through Member, which turns them
 * into an object of the family's class or null, except in QFamilyRandom, which picks among the raw
 * ids, and QFamilyFindByName, which hands the class to the world's own search.
 */
#include "packages/frame/GeographyFamily.h"

#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "engine/world/World.h"
#include "packages/frame/NativeCells.h"

namespace
{
const KcObject* Member(unsigned id, const sGeographyFamily& family)
{
    const KcObject* p_object = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    return p_object && KcRegistry::Instance().IsDerivedFrom(p_object->ClassID(), family.m_class_id) ? p_object
                                                                                                    : nullptr;
}
}  // namespace

void QFamilyCast(KcArgs& args, const sGeographyFamily& family)
{
    QReturnObject(args, Member(QArgID(args, 0), family));
}

void QFamilyFindByName(KcArgs& args, const sGeographyFamily& family)
{
    const KcWorld* p_world = KcWorld::ActiveWorld();
    const KiSim* p_found =
        p_world ? p_world->FindFirstSimWithNameAndClass(QArgString(args, 0), family.m_class_id) : nullptr;
    QReturnObject(args, p_found);
}

void QFamilyNearest(KcArgs& args, const sGeographyFamily& family)
{
    const KiSim* p_sim = QArgObject<KiSim>(args, 1);
    if (!p_sim) {
        return;
    }
    const KcSet<unsigned> members = QArgSet(args, 0);
    unsigned nearest = 0;
    double best = family.m_farthest;
    for (unsigned id : members) {
        const KiSim* p_member = KObjectCast<KiSim>(Member(id, family));
        if (!p_member) {
            continue;
        }
        const double distance = (p_member->Position() - p_sim->Position()).Length();
        // The strict test keeps the first of equal members and leaves out one at exactly
        // m_farthest.
        if (distance < best) {
            best = distance;
            nearest = id;
        }
    }
    QReturnID(args, nearest);
}

void QFamilyRandom(KcArgs& args, const sGeographyFamily&)
{
    const KcSet<unsigned> members = QArgSet(args, 0);
    const unsigned count = members.Count();
    if (!count) {
        QReturnID(args, 0);
        return;
    }
    // A single id skips KRand, so the random sequence does not move on. With 3 ids and a draw of
    // 7, 7 % 3 gives 1 step, to the second id.
    unsigned steps = count == 1 ? 0 : static_cast<unsigned>(KRand()) % count;
    auto it = members.begin();
    while (steps--) {
        ++it;
    }
    QReturnID(args, *it);
}

void QFamilyFilter(KcArgs& args, const sGeographyFamily& family)
{
    KcSet<unsigned> kept;
    for (unsigned id : QArgSet(args, 0)) {
        const KcObject* p_member = Member(id, family);
        // The test is called for members alone, so it may rely on the class.
        if (p_member && family.m_keeps(*p_member, args)) {
            kept.Add(id);
        }
    }
    QReturnSet(args, kept);
}
