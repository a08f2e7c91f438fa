// The package of regions: LDS-inhibiting and traffic-control spheres made
// where a sim is in the active star system, destroyed, and the sims they
// hold.
#include "engine/world/World.h"
#include "game/core/Sim.h"
#include "game/universe/Region.h"
#include "game/universe/SolarSystem.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qRegion";

namespace
{
// The active star system when the sim of the first argument is in it.
qcSolarSystem* SystemOfSim(const KcArgs& args, KiSim::tPosition& position)
{
    const qiSim* p_sim = QArgObject<qiSim>(args, 0);
    qcSolarSystem* p_system = KObjectCast<qcSolarSystem>(KcWorld::ActiveWorld());
    if (!p_sim || !p_system || p_sim->World() != p_system) {
        return nullptr;
    }
    position = p_sim->Position();
    return p_system;
}

// The system owns the region from then on; it stays where the sim was.
void Place(KcArgs& args, qcSolarSystem& system, qiRegion* p_region)
{
    system.AddRegion(*p_region);
    QReturnObject(args, p_region);
}

void CreateLDSI(KcArgs& args, KcScriptTask&)
{
    KiSim::tPosition position;
    qcSolarSystem* p_system = SystemOfSim(args, position);
    const float radius = QArgFloat(args, 1);
    if (p_system && radius > 0) {
        Place(args, *p_system, new qcLDSIRegion(position, radius));
    }
}

void CreateTrafficControl(KcArgs& args, KcScriptTask&)
{
    KiSim::tPosition position;
    qcSolarSystem* p_system = SystemOfSim(args, position);
    const float radius = QArgFloat(args, 1);
    const float speed_limit = QArgFloat(args, 2);
    if (p_system && radius > 0 && speed_limit > 0) {
        Place(args, *p_system, new qcTrafficControlRegion(position, radius, speed_limit));
    }
}

// A region of no star system is left alone.
void Destroy(KcArgs& args, KcScriptTask&)
{
    qiRegion* p_region = QArgObject<qiRegion>(args, 0);
    if (qcSolarSystem* p_system = p_region ? p_region->World() : nullptr) {
        p_system->RemoveRegion(*p_region);
        delete p_region;
    }
}

void NthSim(KcArgs& args, KcScriptTask&)
{
    const qiRegion* p_region = QArgObject<qiRegion>(args, 0);
    const int index = QArgInt(args, 1);
    const bool within = p_region && index >= 0 && static_cast<unsigned>(index) < p_region->Sims().Count();
    QReturnID(args, within ? p_region->Sims()[static_cast<unsigned>(index)] : 0);
}

void SimCount(KcArgs& args, KcScriptTask&)
{
    const qiRegion* p_region = QArgObject<qiRegion>(args, 0);
    args.SetReturnValue(p_region ? p_region->Sims().Count() : 0u);
}

const qcNativeTable natives{{"CreateLDSI", &CreateLDSI},
                            {"CreateTrafficControl", &CreateTrafficControl},
                            {"Destroy", &Destroy},
                            {"NthSim", &NthSim},
                            {"SimCount", &SimCount}};
}  // namespace
