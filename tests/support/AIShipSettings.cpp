/*
 * Reads one section of the settings and turns it into piloted ships with orders, in two passes
 * over the same index. The first pass creates and places ships until an index has no template; the
 * second gives each ship at most one order, chosen from the keys with its own index. A template
 * that makes no ship leaves a null in the vector, so an index means the same ship in the settings,
 * in the vector and in the returned ids. Orders go through the AI services singleton, which must
 * exist by the second pass.
 */
#include "support/AIShipSettings.h"

#include <vector>

#include "engine/resources/INIFile.h"
#include "engine/utils/Debug.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AIServices.h"
#include "game/core/Ship.h"
#include "game/universe/Cluster.h"
#include "game/universe/Factions.h"
#include "game/universe/SolarSystem.h"

namespace
{
using tVector = KiSim::tVector;
using tPosition = KiSim::tPosition;

const float default_leash = 5000;

// GiveOrder takes a pointer to data it may change, so it gets a local copy, which lets callers
// pass temporaries such as the result of DefaultApproach.
void Order(qcShip& ship, const qcAITarget::cData& description, qcAIServices::tOrderFunction order)
{
    qcAITarget::cData data = description;
    qcAIServices::Instance()->GiveOrder(&ship, order, &data);
}

// The ship a key names, an AI ship by its index or the flight's drone by
// "drone", null when it names none or the ship itself. A numbered key that
// is not given below one that is reads as empty.
qcShip* Named(const KcINIFile& settings, const KcString& section, const char* key, unsigned i,
              const std::vector<qcShip*>& placed, qcShip* drone)
{
    const KcString text = settings.NumberedString(section, key, i, KcString());
    if (text == "drone") {
        return drone;
    }
    // An absent key becomes -1, so that it is not taken for ship 0.
    const int other = text.IsEmpty() ? -1 : text.ToInt();
    // With three ships and i = 0, "2" gives the third ship, while "3" is out of range and "0" is
    // the ship itself, so both give null.
    if (other < 0 || static_cast<unsigned>(other) >= placed.size() || placed[other] == placed[i]) {
        return nullptr;
    }
    // Still null where that index's template made no ship; OrderShip then goes on to its next key.
    return placed[other];
}

// The sim of the name in any system of the cluster, the active one first.
qiSim* FindInCluster(const KcString& name)
{
    const qcCluster* cluster = qcCluster::Instance();
    // An absent "ai_travel" arrives as an empty name and has to find nothing, or the keys after it
    // would never be reached.
    if (!cluster || name.IsEmpty()) {
        return nullptr;
    }
    std::vector<const qcSolarSystem*> systems = {cluster->ActiveSystem()};
    for (const qcSolarSystem* system : cluster->InactiveSystems()) {
        systems.push_back(system);
    }
    for (const qcSolarSystem* system : systems) {
        if (KiSim* sim = system ? system->FindFirstSimWithNameAndClass(name, 0) : nullptr) {
            // The first match ends the search: if it is no qiSim the result is null, even when a
            // later system holds another sim of that name.
            return dynamic_cast<qiSim*>(sim);
        }
    }
    return nullptr;
}

// Needs placed[i] to be a ship. A key that resolves to nothing falls through to the next: with
// "ai_travel" naming an unknown sim and "ai_dock" 1, the ship docks.
void OrderShip(const KcINIFile& settings, const KcString& section, unsigned i, const std::vector<qcShip*>& placed,
               const qiSim& waypoint, qiSim* player, qcShip* drone)
{
    qcShip& ship = *placed[i];
    // Just the value 1 sets a flag; an absent key reads as 0.
    const auto flag = [&](const char* key) { return settings.NumberedInteger(section, key, i, 0) == 1; };
    if (flag("ai_approach")) {
        Order(ship, qcAIServices::DefaultApproach(&ship, &waypoint), qcAIServices::Approach);
        KTrace(1, "Flight AI ship %u (%u) approaches %s\n", i, ship.ID(), waypoint.Name().CString());
    } else if (const qiSim* destination = FindInCluster(settings.NumberedString(section, "ai_travel", i, KcString()))) {
        Order(ship, qcAIServices::DefaultApproach(&ship, destination), qcAIServices::Approach);
        KTrace(1, "Flight AI ship %u (%u) travels to %s id %u in %s\n", i, ship.ID(), destination->Name().CString(),
               destination->ID(), destination->World() ? destination->World()->Name().CString() : "none");
    } else if (flag("ai_dock")) {
        qcAITarget::cData data;
        data.SetTargetSim(waypoint.ID());
        Order(ship, data, qcAIServices::Dock);
        KTrace(1, "Flight AI ship %u (%u) docks at %s\n", i, ship.ID(), waypoint.Name().CString());
    } else if (flag("ai_attack") && player) {
        Order(ship, qcAIServices::DefaultAttack(player), qcAIServices::Attack);
        KTrace(1, "Flight AI ship %u (%u) attacks the player's ship\n", i, ship.ID());
    } else if (qcShip* escorted = Named(settings, section, "ai_escort", i, placed, drone)) {
        // The leash rides in the completion velocity.
        qcAITarget::cData data = qcAIServices::DefaultFormate(&ship, escorted);
        data.SetCompletionVelocity(settings.NumberedFloat(section, "ai_leash", i, default_leash));
        Order(ship, data, qcAIServices::Escort);
        KTrace(1, "Flight AI ship %u (%u) escorts %u\n", i, ship.ID(), escorted->ID());
    } else if (qcShip* leader = Named(settings, section, "ai_leader", i, placed, drone)) {
        qcAITarget::cData data = qcAIServices::DefaultFormate(&ship, leader);
        // A wingman takes its very place, not anywhere in the leader's
        // stand-off sphere round it.
        data.SetRadius(0);
        data.SetLocalTargetVector(settings.NumberedVector(section, "ai_formation", i, KiSim::tVector(0, 0, 0)));
        Order(ship, data, qcAIServices::Formate);
        KTrace(1, "Flight AI ship %u (%u) formates on %u\n", i, ship.ID(), leader->ID());
    }
}
}  // namespace

std::vector<unsigned> PlaceAIShips(const KcINIFile& settings, const KcString& section, KcWorld& world,
                                   const qiSim& waypoint, qiSim* player, qcShip* drone)
{
    std::vector<qcShip*> placed;
    // The first missing index ends the list: with templates at 0, 1 and 3, the one at 3 is not
    // read.
    for (unsigned i = 0;; ++i) {
        const KcString url = settings.NumberedString(section, "ai_ship", i, KcString());
        if (url.IsEmpty()) {
            break;
        }
        auto* ship = dynamic_cast<qcShip*>(KiSim::Create(url));
        // Stored before the null test, so that a failed template keeps its index and later ships
        // do not move down.
        placed.push_back(ship);
        if (!ship) {
            KTrace(0, "Flight AI ship %u: %s is no ship\n", i, url.CString());
            continue;
        }
        const tVector offset = settings.NumberedVector(section, "ai_offset", i, tVector(0, 0, 0));
        world.PlaceSim(ship, waypoint.Position() + tPosition(offset.x, offset.y, offset.z));
        if (qcFactions* factions = qcFactions::Instance()) {
            ship->SetFaction(factions->FindFaction(settings.NumberedString(section, "ai_faction", i, KcString())));
        }
        ship->AttachPilot(new qcAIPilot());
    }

    // Orders once every ship is there, so that a leader may come after its
    // wingmen.
    for (unsigned i = 0; i < placed.size(); ++i) {
        if (placed[i]) {
            OrderShip(settings, section, i, placed, waypoint, player, drone);
        }
    }
    std::vector<unsigned> ids;
    for (const qcShip* ship : placed) {
        ids.push_back(ship ? ship->ID() : 0u);
    }
    return ids;
}
