; The main flight's Main and BaseMain, which the build puts in the place of
; the sample act's: the act's factions, cargo, player's ship and story, and
; the scene round kestrel's post the flight's keys are timed for. The
; player's ship, built by the act from the standard preset, starts short of
; the post, facing it, the target drone ahead, a gunnery target on the line
; of fire a short way out; a navy lead with two wings in formation and a
; raider approach the post; beyond it one raider attacks the player and one
; escorts the drone, breaking formation to fight whoever hits it; the
; shipper's medicine pod lies beside the way ahead. A task traces the flight
; each frame and has the navy's lead hail the player through comms. Strings are
; named by their text.

; Locals: 0 the player's ship, 1 the navy, 2 the raiders, 3 the drone, 4 the
; post, 5 to 11 the AI ships in the order traced, 12 the medicine pod.
export Main
Reserve 13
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
InternalCall 0 MakePlayerShip 0
Store 0
Pop
Load 0
Load 1
call qSim.SetFaction 2
Pop
LoadString "lumen_gate_post"
call qMapEntity.FindByName 1
Store 4
Pop
Load 0
Load 4
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U -3000.0
call qFlightTrace.Place 5
Pop
Load 0
call qFlightTrace.Begin 1
Pop
Load 0
call qFlightTrace.Built 1
Pop
; The drone, flown by no one, ahead of the player.
LoadString "ini:/sims/ships/drone"
LoadString "Target Drone"
call qShip.Create 2
Store 3
Pop
Load 3
Load 0
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 1500.0
call qFlightTrace.Place 5
Pop
Load 3
Load 2
call qSim.SetFaction 2
Pop
Load 3
Load 4
call qFlightTrace.Mark 2
Pop
; The AI ships about the post.
LoadString "ini:/sims/ships/drone"
LoadString "name_harrow"
Load 1
LoadImmediate32U -6000.0
LoadImmediate32U 1000.0
LoadImmediate32U -4000.0
InternalCall 0 Ship 6
Store 5
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Navy Port Wing"
Load 1
LoadImmediate32U -6400.0
LoadImmediate32U 1000.0
LoadImmediate32U -4300.0
InternalCall 0 Ship 6
Store 6
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Navy Starboard Wing"
Load 1
LoadImmediate32U -5600.0
LoadImmediate32U 1000.0
LoadImmediate32U -4300.0
InternalCall 0 Ship 6
Store 7
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Raider Scout"
Load 2
LoadImmediate32U 5000.0
LoadImmediate32U 2000.0
LoadImmediate32U 9000.0
InternalCall 0 Ship 6
Store 8
Pop
; Neutral: the default faction.
LoadString "ini:/sims/ships/gunnery_target"
LoadString "Gunnery Target"
LoadZero
LoadImmediate32U 0.0
LoadImmediate32U -300.0
LoadImmediate32U -2900.0
InternalCall 0 Ship 6
Store 9
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Raider Striker"
Load 2
LoadImmediate32U -300.0
LoadImmediate32U -300.0
LoadImmediate32U 800.0
InternalCall 0 Ship 6
Store 10
Pop
LoadString "ini:/sims/ships/drone"
LoadString "Raider Escort"
Load 2
LoadImmediate32U 300.0
LoadImmediate32U -300.0
LoadImmediate32U 500.0
InternalCall 0 Ship 6
Store 11
Pop
; The orders, once every ship is there.
Load 5
Load 4
call qAI.GiveApproachOrder 2
Pop
Load 6
Load 5
LoadImmediate32U -150.0
LoadImmediate32U 0.0
LoadImmediate32U -150.0
call qAI.GiveFormateOrder 5
Pop
Load 7
Load 5
LoadImmediate32U 150.0
LoadImmediate32U 0.0
LoadImmediate32U -150.0
call qAI.GiveFormateOrder 5
Pop
Load 8
Load 4
call qAI.GiveApproachOrder 2
Pop
Load 10
Load 0
call qAI.GiveAttackOrder 2
Pop
Load 11
Load 3
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 6000.0
call qAI.GiveEscortOrder 6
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
Load 10
call qFlightTrace.Follow 1
Pop
Load 11
call qFlightTrace.Follow 1
Pop
; The shipper's pod beside the way ahead, nearer than the drone.
LoadString "ini:/sims/cargo/medicine_pod"
LoadString "Medicine Pod"
call qShip.Create 2
Store 12
Pop
Load 12
Load 4
LoadImmediate32U 500.0
LoadImmediate32U -300.0
LoadImmediate32U -2000.0
call qFlightTrace.Place 5
Pop
Load 12
LoadString "kestrel_freight"
call qFaction.Find 1
call qSim.SetFaction 2
Pop
InternalCall 0 GiveStory 0
Pop
Load 5
InternalStart 0 Trace 1
Pop
Return

; The base traces the state a saved game brought back.
export BaseMain
LoadString "loaded"
LoadString "g_systems_entered"
call qFlightTrace.Saved 2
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

; Each frame's traces; at frame 168 the navy's lead (argument 0), named by
; Harrow's name so that comms shows Harrow, passes on the patrol's orders.
Trace:
call qFlightTrace.Frame 0
LoadImmediate16I 168
Equal
GoFalse next
Load 0
LoadString "email_body_patrol"
call qMultiplay.ClientSay 2
Pop
next:
Goto Trace
