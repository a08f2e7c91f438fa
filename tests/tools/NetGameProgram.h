#pragma once

#include <istream>
#include <string>

class KcWorld;
class KiSim;

// The game side of the network test programs (see NetProgram.h): with the
// option "--game" they run the game's client and server on the sample
// universe, and the player's ship is one of the game's.

// The ship becomes the player's: flown by the player's pilot, its weapons of
// one name linked; false when it is no ship of the game.
bool KNetFlyShip(KiSim* ship);
// The pilot's commands for the player's ship; false when the command is none
// of them. "yoke THROTTLE YAW PITCH ROLL" sets the demands; "trigger WEAPON
// 0|1" selects the ship's weapon link of that name and holds or releases the
// trigger. A bad command prints "error".
bool KNetPilotCommand(const std::string& command, std::istream& words, KiSim* ship);
// "ship NAME X Y Z VX VY VZ AX AY AZ THROTTLE YAW PITCH ROLL HP KILLED QW QX
// QY QZ SUBSIMS" for the world's ship of that name (velocity, angular
// velocity, yoke, hit points, 1 when killed, orientation, its number of
// subsims), or "error no ship NAME".
void KNetPrintShip(KcWorld* world, const std::string& name);
// "powerup URL APPLIED" for the first sim of the world made from that
// template, APPLIED naming the sim that collected it ("-" for none), or
// "error no power-up URL".
void KNetPrintPowerUp(KcWorld* world, const std::string& url);
// "global NAME VALUE" for the script global of that name, an integer, or
// "global NAME -" when there is none.
void KNetPrintGlobal(const std::string& name);
// The world measures interest from the player's ship, as from the game's
// camera.
void KNetFocusOnShip(KiSim* ship);
