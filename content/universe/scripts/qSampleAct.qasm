; The sample story's act, one package found by its lower-case name. A new
; game names it; its "Main" runs once the flight world is loaded: the
; player's ship is made from the loadout's standard preset (a new game's
; loadout is empty until then), docked at the start station of the active system,
; whose world it joins, and given its first objective and the act's caption.
; A freighter (the drone's hull with a hatch, so that it can dock) docked at
; the same station is told to escort the player, and the station is armed.
package qsampleact
string "Kestrel Runner"
string "harrow_yard"
string "a1_m01_dock_kestrel_post"
string "act_1_name"
string "ini:/sims/ships/freighter"
string "Yard Freighter"

export Main
LoadOne
call qLoadout.CalculateLoadout 1
Pop
LoadString 0
call qShip.CreatePlayerShip 1
Copy
LoadString 1
call qMapEntity.FindByName 1
call qSim.Dock 2
Pop
Pop
LoadString 2
call qObjectives.Add 1
Pop
LoadString 3
; Five seconds: the float's bits.
LoadImmediate32U 0x40A00000
call qDirector.SetCaption 2
Pop
; The freighter, flown by an AI pilot, joins the station's world docked.
LoadString 4
LoadString 5
call qShip.Create 2
Copy
call qShip.InstallAIPilot 1
Pop
Copy
LoadString 1
call qMapEntity.FindByName 1
call qSim.Dock 2
Pop
; Above and behind the player, on a leash of three kilometres.
call qShip.FindPlayerShip 0
LoadImmediate32U 0.0
LoadImmediate32U 60.0
LoadImmediate32U -200.0
LoadImmediate32U 3000.0
call qAI.GiveEscortOrder 6
Pop
LoadString 1
call qMapEntity.FindByName 1
LoadOne
call qHabitat.SetArmed 2
Pop
Return
