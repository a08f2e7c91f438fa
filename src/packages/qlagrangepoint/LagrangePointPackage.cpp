// The package of Lagrange points: interstellar flag, destinations, name
// lookup, nearest and random choice, and whether the player may use one.
#include <cfloat>

#include "engine/world/World.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"
#include "packages/frame/GeographyFamily.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qLagrangePoint";

namespace
{
using tPoint = qcLagrangePointWaypoint;

// The filter keeps the interstellar points: the only kind of destination a
// point's own flag tells.
bool IsInterstellar(const KcObject& member, const KcArgs&)
{
    return static_cast<const tPoint&>(member).IsInterstellar();
}

const sGeographyFamily points{tPoint::StaticClassID(), DBL_MAX, &IsInterstellar};

template<auto native>
constexpr KcPackage::NativeFunction Family = &QFamilyNative<points, native>;

void Interstellar(KcArgs& args, KcScriptTask&)
{
    const tPoint* p_point = QArgObject<tPoint>(args, 0);
    QReturnBool(args, p_point && p_point->World() == KcWorld::ActiveWorld() && p_point->IsInterstellar());
}

void DestinationCount(KcArgs& args, KcScriptTask&)
{
    const tPoint* p_point = QArgObject<tPoint>(args, 0);
    args.SetReturnValue(p_point ? p_point->DestinationCount() : 0u);
}

// The known points of the point's own system of the kind asked for; none
// for a point in no system.
template<bool interstellar>
void Destinations(KcArgs& args, KcScriptTask&)
{
    KcSet<unsigned> found;
    const tPoint* p_point = QArgObject<tPoint>(args, 0);
    if (const qcSolarSystem* p_system = p_point ? KObjectCast<qcSolarSystem>(p_point->World()) : nullptr) {
        for (unsigned id : p_system->LagrangePointSet()) {
            const tPoint* p_other = KObjectCast<tPoint>(id);
            if (p_other && p_other->IsKnown() && p_other->IsInterstellar() == interstellar) {
                found.Add(id);
            }
        }
    }
    QReturnSet(args, found);
}

void SetUsable(KcArgs& args, KcScriptTask&)
{
    tPoint* p_point = QArgObject<tPoint>(args, 0);
    if (!p_point) {
        return;
    }
    if (QArgBool(args, 1)) {
        p_point->SetKnown();
    } else {
        p_point->SetUnknown();
    }
}

const qcNativeTable natives{{"Cast", Family<&QFamilyCast>},
                            {"Interstellar", &Interstellar},
                            {"DestinationCount", &DestinationCount},
                            {"LocalDestinations", &Destinations<false>},
                            {"InterstellarDestinations", &Destinations<true>},
                            {"FindByName", Family<&QFamilyFindByName>},
                            {"Nearest", Family<&QFamilyNearest>},
                            {"Random", Family<&QFamilyRandom>},
                            {"FilterOnInterstellarDestination", Family<&QFamilyFilter>},
                            {"SetUsable", &SetUsable}};
}  // namespace
