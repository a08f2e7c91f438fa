/*
 * Carries out the commands of the network test programs that need the game's own classes: flying a
 * ship, working its yoke and trigger, and printing state as single lines. KNetFlyShip() creates
 * the pilot that KNetPilotCommand() then reaches as a singleton, so flying comes first. Sims
 * arrive as engine types and are cast to the game's where needed, so a null sim and one of the
 * wrong class are treated alike.
 */
#include "tools/NetGameProgram.h"

#include "engine/script/ScriptGlobal.h"
#include "engine/world/World.h"
#include "game/core/PowerUp.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/WeaponLink.h"
#include "support/NetProgram.h"

namespace
{
// Returns the first link of that name among the ship's subsims, or null; other subsims fail the
// cast and are passed over.
qcWeaponLink* FindLink(qcShip& ship, const std::string& name)
{
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        qcWeaponLink* link = dynamic_cast<qcWeaponLink*>(it.Current());
        if (link && link->Name() == name.c_str())
            return link;
    }
    return nullptr;
}

bool SetYoke(std::istream& words)
{
    qiPilot::sYoke yoke;
    // The four numbers are read before the pilot is touched, so a short or malformed command
    // leaves the yoke as it was.
    if (!(words >> yoke.m_throttle >> yoke.m_turn[0] >> yoke.m_turn[1] >> yoke.m_turn[2]))
        return false;
    qcPlayerPilot::Instance()->SetYoke(yoke);
    return true;
}

bool SetTrigger(std::istream& words, qcShip& ship)
{
    std::string name;
    unsigned held = 0;
    if (!(words >> name >> held))
        return false;
    const qcWeaponLink* link = FindLink(ship, name);
    if (!link)
        return false;
    // SetWeaponFire() names no weapon, so the link has to be selected first.
    qcPlayerPilot::Instance()->SelectWeapon(link->ID());
    qcPlayerPilot::Instance()->SetWeaponFire(held != 0);
    return true;
}
}  // namespace

bool KNetFlyShip(KiSim* sim)
{
    qcShip* ship = dynamic_cast<qcShip*>(sim);
    if (!ship)
        return false;
    // The pilot sets up the weapons it finds, links among them.
    ship->LinkWeapons();
    ship->AttachPilot(qcPlayerPilot::Create());
    return true;
}

// A known command that fails still returns true after printing its error; false leaves the command
// for someone else to handle.
bool KNetPilotCommand(const std::string& command, std::istream& words, KiSim* sim)
{
    if (command != "yoke" && command != "trigger")
        return false;
    qcShip* ship = dynamic_cast<qcShip*>(sim);
    // Evaluated left to right, so SetYoke() and SetTrigger() run only when there is both a ship
    // and a pilot.
    const bool done =
        ship && qcPlayerPilot::Instance() && (command == "yoke" ? SetYoke(words) : SetTrigger(words, *ship));
    if (!done)
        KNetPrint("error cannot %s", command.c_str());
    return true;
}

void KNetPrintShip(KcWorld* world, const std::string& name)
{
    if (!world) {
        KNetPrint("error no ship %s", name.c_str());
        return;
    }
    for (auto sims = world->Sims(); !sims.IsDone(); sims.Next()) {
        const qcShip* ship = dynamic_cast<const qcShip*>(sims.Current());
        if (!ship || ship->Name() != name.c_str())
            continue;
        const KiSim::tPosition& p = ship->Position();
        const KiSim::tVector& v = ship->Velocity();
        const KiSim::tVector& a = ship->AngularVelocity();
        const qiPilot::sYoke& yoke = ship->Yoke();
        const KiSim::tQuaternion& q = ship->Orientation();
        // The cast is there to call SubsimArray() on a const ship; only the count is read.
        const unsigned subsims = const_cast<qcShip*>(ship)->SubsimArray().Count();
        KNetPrint(
            "ship %s %.4f %.4f %.4f %.4f %.4f %.4f %.5f %.5f %.5f %.4f %.4f %.4f %.4f %.1f %d %.5f %.5f %.5f %.5f %u",
            name.c_str(), p.x, p.y, p.z, v.x, v.y, v.z, a.x, a.y, a.z, yoke.m_throttle, yoke.m_turn[0], yoke.m_turn[1],
            yoke.m_turn[2], ship->HitPoints(), ship->IsKilled() ? 1 : 0, q.w, q.x, q.y, q.z, subsims);
        return;
    }
    KNetPrint("error no ship %s", name.c_str());
}

void KNetPrintPowerUp(KcWorld* world, const std::string& url)
{
    // A sim made from this template that is no power-up is reported like a missing one.
    const qcPowerUp* power_up = dynamic_cast<const qcPowerUp*>(KNetFindSim(world, url));
    if (power_up)
        KNetPrint("powerup %s %s", url.c_str(), KNetSimName(power_up->AppliedSim()).c_str());
    else
        KNetPrint("error no power-up %s", url.c_str());
}

void KNetPrintGlobal(const std::string& name)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    // The type is asked only of a global that exists. One that is not an integer prints "-" as
    // well, because m_int is read for integers alone.
    if (globals.Exists(name.c_str()) && globals.Type(name.c_str()) == KcScriptGlobal::global_int)
        KNetPrint("global %s %d", name.c_str(), globals.Access(name.c_str()).m_int);
    else
        KNetPrint("global %s -", name.c_str());
}

void KNetFocusOnShip(KiSim* ship)
{
    if (ship && ship->World())
        ship->World()->SetPlayerFocus(ship->Position());
}
