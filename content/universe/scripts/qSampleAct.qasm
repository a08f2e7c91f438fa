; The sample story's act, one package found by its lower-case name. A new
; game names it; its "Main" runs once the flight world is loaded: the
; player's ship is made, docked at the start station, whose world it joins,
; and given its first objective and the act's caption.
package qsampleact
string "Kestrel Runner"
string "harrow_yard"
string "kestrel"
string "objective_dock_kestrel_post"
string "act_1_name"

export Main
LoadString 0
call qShip.CreatePlayerShip 1
Copy
LoadString 1
LoadString 2
call qSim.FindByNameInSystem 2
call qSim.Dock 2
Pop
Pop
LoadString 3
call qObjectives.Add 1
Pop
LoadString 4
; Five seconds: the float's bits.
LoadImmediate32U 0x40A00000
call qDirector.SetCaption 2
Pop
Return
