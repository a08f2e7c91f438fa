; The sample story's act, one package found by its lower-case name. A new
; game names it; its "Main" runs once the flight world is loaded: the
; player's ship is made from the loadout's standard preset (a new game's
; loadout is empty until then), docked at the start station of the active system,
; whose world it joins, and given its first objective and the act's caption.
; A freighter (the drone's hull with a hatch, so that it can dock) docked at
; the same station is told to escort the player, and the station is armed.
; Its "BaseMain" runs each time the player enters the base.
package qsampleact
string "Kestrel Runner"
string "harrow_yard"
string "a1_m01_dock_kestrel_post"
string "act_1_name"
string "ini:/sims/ships/freighter"
string "Yard Freighter"
string "email_subject_contract"
string "email_sender_cargo_broker"
string "email_body_contract"
string "cargo_ore"
string "cargo_water"
string "Fellmarch Cargo Exchange"
string ""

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

; The first visit to the base brings the cargo exchange's offer by e-mail
; and, with it, the exchange's trade: ten units of water for five of ore, three
; times over. Both cargo types are made first unless the inventory has them.
; The e-mail kept in the store, in a saved game too, marks the offer made.
export BaseMain
LoadString 8
call qEmail.Received 1
GoTrue made
LoadString 6
LoadString 7
LoadString 8
LoadZero
call qEmail.SendEmail 4
Pop
; Ore: type 10, known, worth 12, recycled for 2, not made.
LoadImmediate16I 10
LoadString 9
LoadOne
LoadImmediate16I 12
LoadZero
LoadZero
LoadOne
LoadImmediate16I 2
LoadString 12
LoadString 12
LoadOne
call qCargo.Create 11
Pop
; Water: type 11, known, worth 8, neither recycled nor made.
LoadImmediate16I 11
LoadString 10
LoadOne
LoadImmediate16I 8
LoadZero
LoadZero
LoadZero
LoadZero
LoadString 12
LoadString 12
LoadOne
call qCargo.Create 11
Pop
; The exchange trades under an allegiance of its own (0 is the neutral one's).
LoadString 11
LoadZero
LoadImmediate16I 3
call qFaction.Create 3
LoadImmediate16I 10
LoadImmediate16I 11
LoadImmediate16I 5
LoadImmediate16I 10
LoadImmediate16I 3
call qTrade.CreateTradeForCargoType 6
call qTrade.OfferTrade 1
Pop
made:
Return
