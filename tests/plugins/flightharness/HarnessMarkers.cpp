/*
 * Turns a section's cargo pod keys into a pod in the world, placed relative to the start waypoint.
 * All keys are checked before the pod enters the world, so a refused pod can be deleted here.
 */
#include "HarnessMarkers.h"

#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/world/World.h"
#include "game/core/CargoPod.h"
#include "game/universe/Factions.h"

namespace
{
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;

tPosition Place(const KcINIFile& settings, const KcString& section, const char* key, const qiSim& waypoint)
{
    const tVector offset = settings.Vector(section, key, tVector(0, 0, 0));
    return waypoint.Position() + tPosition(offset.x, offset.y, offset.z);
}

// True means placed or not asked for; false means that a given pod was refused.
bool PlacePod(const KcINIFile& settings, const KcString& section, KcWorld& world, const qiSim& waypoint)
{
    const KcString url = settings.String(section, "cargo_pod", KcString());
    if (url.IsEmpty()) {
        return true;
    }
    KiSim* made = KiSim::Create(url);
    auto* pod = dynamic_cast<qcCargoPod*>(made);
    qcFactions* factions = qcFactions::Instance();
    qcFaction* shipper =
        factions ? factions->FindFaction(settings.String(section, "cargo_pod_faction", KcString())) : nullptr;
    // A missing cargo key reads as -1 and is refused, while type 0 is valid.
    const int cargo = settings.Integer(section, "cargo_pod_cargo", -1);
    if (!pod || !shipper || cargo < 0) {
        KTrace(0, "Harness cargo pod: %s, its shipper or its cargo refused\n", url.CString());
        // Deletes through the base pointer, because pod is null when the template made another
        // kind of sim; deleting null does nothing.
        delete made;
        return false;
    }
    pod->SetCargoType(static_cast<unsigned>(cargo));
    pod->SetFaction(shipper);
    world.PlaceSim(pod, Place(settings, section, "cargo_pod_offset", waypoint));
    KTrace(1, "Harness cargo pod %u cargo %d shipper %s\n", pod->ID(), cargo, shipper->Name().CString());
    return true;
}
}  // namespace

bool PlaceHarnessMarkers(const KcINIFile& settings, const KcString& section, KcWorld& world, const qiSim& waypoint)
{
    return PlacePod(settings, section, world, waypoint);
}
