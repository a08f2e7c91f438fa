/*
 * Builds AI ships from numbered settings keys in two passes: the first creates, places and equips
 * each ship, the second gives orders by approach or formation. The passes share one list indexed
 * by settings number, which also shapes the returned ids.
 */
#include "HarnessAIShips.h"

#include <vector>

#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/Ship.h"
#include "game/universe/Factions.h"

namespace
{
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;

void Order(qcShip& ship, const qcAITarget::cData& description, qcAIServices::tOrderFunction order)
{
    // GiveOrder takes a pointer to non-const data, so a local copy stands in for the const
    // description; it lives only until this call ends.
    qcAITarget::cData data = description;
    qcAIServices::Instance()->GiveOrder(&ship, order, &data);
}
}  // namespace

std::vector<unsigned> PlaceHarnessAIShips(const KcINIFile& settings, const KcString& section, KcWorld& world,
                                          const qiSim& waypoint, void (*attach_hull)(KiSim& sim, const KcString& scene))
{
    std::vector<qcShip*> placed;
    // The first empty "ai_ship" ends the list: with 0, 1 and 3 given, ship 3 is not read.
    for (unsigned i = 0;; ++i) {
        const KcString url = settings.NumberedString(section, "ai_ship", i, KcString());
        if (url.IsEmpty()) {
            break;
        }
        auto* ship = dynamic_cast<qcShip*>(KiSim::Create(url));
        // A failed entry keeps its null slot, so later ships keep the numbers that "ai_leader" and
        // the other keys use.
        placed.push_back(ship);
        if (!ship) {
            KTrace(0, "Harness AI ship %u: %s is no ship\n", i, url.CString());
            continue;
        }
        // The offset is added along the world's axes and does not turn with the waypoint.
        const tVector offset = settings.NumberedVector(section, "ai_offset", i, tVector(0, 0, 0));
        world.PlaceSim(ship, waypoint.Position() + tPosition(offset.x, offset.y, offset.z));
        if (qcFactions* factions = qcFactions::Instance()) {
            ship->SetFaction(factions->FindFaction(settings.NumberedString(section, "ai_faction", i, KcString())));
        }
        attach_hull(*ship, settings.NumberedString(section, "ai_hull", i, KcString()));
        ship->AttachPilot(new qcAIPilot());
    }

    // Orders once every ship is there, so that a leader may come after its
    // wingmen.
    for (unsigned i = 0; i < placed.size(); ++i) {
        qcShip* ship = placed[i];
        if (!ship) {
            continue;
        }
        const int leader = settings.NumberedInteger(section, "ai_leader", i, -1);
        // Approach wins over a leader when both are set.
        if (settings.NumberedInteger(section, "ai_approach", i, 0) == 1) {
            Order(*ship, qcAIServices::DefaultApproach(ship, &waypoint), qcAIServices::Approach);
            KTrace(1, "Harness AI ship %u (%u) approaches %s\n", i, ship->ID(), waypoint.Name().CString());
        } else if (leader >= 0 && static_cast<unsigned>(leader) < placed.size() && placed[leader] &&
                   placed[leader] != ship) {
            // The leader must be another ship that was made: of three ships, ship 1 may follow 0
            // or 2, while -1, 1 or 3 leaves it without an order.
            qcAITarget::cData data = qcAIServices::DefaultFormate(ship, placed[leader]);
            // A wingman takes its very place, not anywhere in the leader's
            // stand-off sphere round it.
            data.SetRadius(0);
            data.SetLocalTargetVector(settings.NumberedVector(section, "ai_formation", i, tVector(0, 0, 0)));
            Order(*ship, data, qcAIServices::Formate);
            KTrace(1, "Harness AI ship %u (%u) formates on %d\n", i, ship->ID(), leader);
        }
    }
    std::vector<unsigned> ids;
    for (const qcShip* ship : placed) {
        // Zero marks an entry that made no ship, so ids line up with settings numbers.
        ids.push_back(ship ? ship->ID() : 0u);
    }
    return ids;
}
