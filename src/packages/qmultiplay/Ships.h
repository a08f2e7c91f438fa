#pragma once

#include "packages/qmultiplay/ServerControl.h"

// The natives that prepare ships for a network game (the player's ship, AI
// bots, which sims go to the clients), install AI pilots, apply power-ups'
// effects and hand back the power-ups a ship collected. The weapons a player
// collected are remembered in the package's power-up table, by the player's
// client index on the server and under 0 on a client.
namespace qmultiplay
{
tNative SetShipLimits, SetPlayerShip, SetTransmitFlag, SetUpdateFlag, AddAIShip, InstallAIPilot, InstallAIPilotX,
    ClientAddRespawnEffect, AddAmmo, AddHealth, ChangeMaxSpeed, AutoRepair, ChangeWeaponFireRate, LinkShipWeapons,
    UnlinkShipWeapons, AddPowerupWeapon, RemovePowerupWeapons;
}  // namespace qmultiplay
