; The AI flight's Main, which the build puts in the place of the sample
; act's: it sets the scene round kestrel's post with the act's factions and
; cargo, the inventory holding slug throwers in place of the light cannons
; so that the preset's cannon mounts take rounds the flight counts. The
; player's ship, built by the act from the standard preset, holds still
; short of the post, facing it; a raider pair attacks it, one from straight
; ahead, in its line of fire, the other from farther off; the post's tug
; waits just ahead of the player and below its line of fire, in the raiders'
; way, escorted by a navy drone that breaks formation to fight whoever hits
; it; a freighter in front of the post docks at its port; a convoy, a leader
; and its wingman beside it, short of kestrel's gate, is bound for the mine
; in lumen through it. A task traces the flight each frame; once the convoy
; has jumped the ship's rounds go back into the inventory, as they would at
; the base. Strings are named by their text.

; Locals: 0 the player's ship, 1 the navy, 2 the raiders, 3 to 9 the AI
; ships in the order traced.
export Main
Reserve 10
; The act's factions and cargo, the light cannons traded for slug
; throwers, and the act's player's ship, of the navy.
InternalCall 0 MakeFactions 0
Pop
LoadString "navy"
call qFaction.Find 1
Store 1
Pop
LoadString "raiders"
call qFaction.Find 1
Store 2
Pop
InternalCall 0 MakeCargo 0
Pop
; The light cannon's and the slug thrower's cargo types.
LoadImmediate16I 316
LoadImmediate8I 2
call qInventory.Remove 2
Pop
LoadImmediate16I 318
LoadImmediate8I 1
call qInventory.AddWithoutMarkingNew 2
Pop
InternalCall 0 MakePlayerShip 0
Store 0
Pop
Load 0
Load 1
call qSim.SetFaction 2
Pop
Load 0
LoadString "lumen_gate_post"
call qMapEntity.FindByName 1
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U -3000.0
call qFlightTrace.Place 5
Pop
Load 0
call qFlightTrace.Begin 1
Pop
; The post shrunk to a size that leaves room for the ships round it.
LoadString "lumen_gate_post"
call qMapEntity.FindByName 1
LoadImmediate32U 100.0
call qFlightTrace.SetRadius 2
Pop
Load 0
call qFlightTrace.Built 1
Pop
; The raider pair.
LoadString "ini:/sims/ships/drone"
LoadString "Raider"
Load 2
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U -1500.0
InternalCall 0 Ship 6
Store 3
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Raider"
Load 2
LoadImmediate32U 200.0
LoadImmediate32U -300.0
LoadImmediate32U 1200.0
InternalCall 0 Ship 6
Store 4
Pop
; The tug and its escort, on a leash of six kilometres.
LoadString "ini:/sims/ships/drone"
LoadString "Tug"
Load 1
LoadImmediate32U 0.0
LoadImmediate32U -335.0
LoadImmediate32U -2800.0
InternalCall 0 Ship 6
Store 5
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Escort"
Load 1
LoadImmediate32U 400.0
LoadImmediate32U -300.0
LoadImmediate32U -2800.0
InternalCall 0 Ship 6
Store 6
Pop
; The freighter and the convoy.
LoadString "ini:/sims/ships/freighter"
LoadString "Freighter"
Load 1
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 600.0
InternalCall 0 Ship 6
Store 7
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Convoy Leader"
Load 1
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U 92800.0
InternalCall 0 Ship 6
Store 8
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Convoy Wingman"
Load 1
LoadImmediate32U 300.0
LoadImmediate32U -300.0
LoadImmediate32U 92800.0
InternalCall 0 Ship 6
Store 9
Pop
; The orders, once every ship is there.
Load 3
Load 0
call qAI.GiveAttackOrder 2
Pop
Load 4
Load 0
call qAI.GiveAttackOrder 2
Pop
Load 6
Load 5
LoadImmediate32U 400.0
LoadImmediate32U 35.0
LoadImmediate32U 0.0
LoadImmediate32U 6000.0
call qAI.GiveEscortOrder 6
Pop
Load 7
LoadString "lumen_gate_post"
call qMapEntity.FindByName 1
call qAI.GiveDockOrder 2
Pop
Load 8
LoadString "glimmer_mine"
LoadString "map:/geog/fellmarch/lumen"
call qSim.FindByNameInSystem 2
call qAI.GiveApproachOrder 2
Pop
Load 9
Load 8
LoadImmediate32U 300.0
LoadImmediate32U 0.0
LoadImmediate32U 0.0
call qAI.GiveFormateOrder 5
Pop
Load 3
call qFlightTrace.Follow 1
Pop
Load 4
call qFlightTrace.Follow 1
Pop
Load 5
call qFlightTrace.Follow 1
Pop
Load 6
call qFlightTrace.Follow 1
Pop
Load 7
call qFlightTrace.Follow 1
Pop
Load 8
call qFlightTrace.Follow 1
Pop
Load 9
call qFlightTrace.Follow 1
Pop
Load 0
InternalStart 0 Trace 1
Pop
Return

; A ship of the template (argument 0) and name (1), flown by an AI pilot,
; of the faction (2), placed off the post (3 to 5).
Ship:
Load 0
Load 1
call qShip.Create 2
Copy
LoadString "lumen_gate_post"
call qMapEntity.FindByName 1
Load 3
Load 4
Load 5
call qFlightTrace.Place 5
Pop
Copy
call qShip.InstallAIPilot 1
Pop
Copy
Load 2
call qSim.SetFaction 2
Pop
Return

; Each frame's traces; at frame 730 the player's ship (argument 0) is
; stripped back into the inventory.
Trace:
call qFlightTrace.Frame 0
LoadImmediate16I 730
Equal
GoFalse next
Load 0
LoadString "aboard"
call qFlightTrace.Rounds 2
Pop
Load 0
call qLoadout.StripShip 1
Pop
Load 0
LoadString "stripped"
call qFlightTrace.Rounds 2
Pop
next:
Goto Trace
