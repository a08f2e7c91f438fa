; The act of the AI flight, which the AI flight's test puts in the place of
; the sample act. Its "Main" sets the scene round kestrel's post: the
; player's ship, built by the loadout from the standard preset, holds still
; short of the post, facing it; a raider pair attacks it, one from straight
; ahead, in its line of fire, the other from farther off; the post's tug
; waits just ahead of the player and below its line of fire, in the raiders'
; way, escorted by a navy drone that breaks formation to fight whoever hits
; it; a freighter in front of the post docks at its port; a convoy, a leader
; and its wingman beside it, short of kestrel's gate, is bound for the mine
; in lumen through it. The navy and the raiders are at war. A task traces
; the flight each frame; once the convoy has jumped the ship's rounds go
; back into the inventory, as they would at the base.
package qsampleact
string "Kestrel Runner"
string "lumen_gate_post"
string "navy"
string "raiders"
string "ini:/sims/ships/drone"
string "ini:/sims/ships/freighter"
string "glimmer_mine"
string "map:/geog/fellmarch/lumen"
string "aboard"
string "stripped"
string "Raider"
string "Tug"
string "Escort"
string "Freighter"
string "Convoy Leader"
string "Convoy Wingman"

; Locals: 0 the player's ship, 1 the navy, 2 the raiders, 3 to 9 the AI
; ships in the order traced.
export Main
Reserve 10
; The factions, each of its own allegiance, at war with each other.
LoadString 2
LoadZero
LoadOne
call qFaction.Create 3
Store 1
Pop
LoadString 3
LoadZero
LoadImmediate8I 2
call qFaction.Create 3
Store 2
Pop
Load 1
Load 2
LoadImmediate32U -1.0
call qFaction.SetFeeling 3
Pop
Load 2
Load 1
LoadImmediate32U -1.0
call qFaction.SetFeeling 3
Pop
; The flights' cargo, whose trades are the factions', and the player's
; ship.
call qFlightTrace.MakeCargo 0
Pop
call qInventory.AddFastAttackShip 0
Pop
LoadImmediate8I 2
call qLoadout.SetShip 1
Pop
LoadOne
call qLoadout.CalculateLoadout 1
Pop
LoadString 0
call qShip.CreatePlayerShip 1
Store 0
Pop
Load 0
Load 1
call qSim.SetFaction 2
Pop
Load 0
LoadString 1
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
LoadString 1
call qMapEntity.FindByName 1
LoadImmediate32U 100.0
call qFlightTrace.SetRadius 2
Pop
Load 0
call qFlightTrace.Built 1
Pop
; The raider pair.
LoadString 4
LoadString 10
Load 2
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U -1500.0
InternalCall 0 Ship 6
Store 3
Pop
LoadString 4
LoadString 10
Load 2
LoadImmediate32U 200.0
LoadImmediate32U -300.0
LoadImmediate32U 1200.0
InternalCall 0 Ship 6
Store 4
Pop
; The tug and its escort, on a leash of six kilometres.
LoadString 4
LoadString 11
Load 1
LoadImmediate32U 0.0
LoadImmediate32U -335.0
LoadImmediate32U -2800.0
InternalCall 0 Ship 6
Store 5
Pop
LoadString 4
LoadString 12
Load 1
LoadImmediate32U 400.0
LoadImmediate32U -300.0
LoadImmediate32U -2800.0
InternalCall 0 Ship 6
Store 6
Pop
; The freighter and the convoy.
LoadString 5
LoadString 13
Load 1
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 600.0
InternalCall 0 Ship 6
Store 7
Pop
LoadString 4
LoadString 14
Load 1
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U 92800.0
InternalCall 0 Ship 6
Store 8
Pop
LoadString 4
LoadString 15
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
LoadString 1
call qMapEntity.FindByName 1
call qAI.GiveDockOrder 2
Pop
Load 8
LoadString 6
LoadString 7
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
LoadString 1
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
LoadString 8
call qFlightTrace.Rounds 2
Pop
Load 0
call qLoadout.StripShip 1
Pop
Load 0
LoadString 9
call qFlightTrace.Rounds 2
Pop
next:
Goto Trace
