; The deathmatch rules, the server's callbacks of the package "qDeathMatch".
package qdeathmatch
string "deathmatch"
string "tallow_port"

export ServerMain
LoadString 0
call qMultiplay.SetGameType 1
Pop
Return

; The victim's object id is argument 0. It died once more; its last
; attacker, when another player, scores a frag, else the victim loses one.
export ServerPlayerKilled
Load 0
Load 0
call qMultiplay.ServerPlayerDiedCount 1
LoadOne
AddI
call qMultiplay.ServerSetPlayerDiedCount 2
Pop
Load 0
call qShip.LastAttacker 1
Copy
GoFalse unscored
Copy
Load 0
Equal
GoTrue unscored
; The attacker takes the victim's place in argument 0.
Store 0
Load 0
Load 0
call qMultiplay.ServerPlayerFragCount 1
LoadOne
AddI
call qMultiplay.ServerSetPlayerFragsCount 2
Pop
call qMultiplay.FragLimit 0
Copy
GoFalse unlimited
Load 0
call qMultiplay.ServerPlayerFragCount 1
GreaterEqualI
GoFalse playing
call qMultiplay.EndGame 0
Pop
Return
unlimited:
Pop
playing:
Return
unscored:
Pop
Load 0
Load 0
call qMultiplay.ServerPlayerFragCount 1
LoadImmediate8I -1
AddI
call qMultiplay.ServerSetPlayerFragsCount 2
Pop
Return

; The player's fighter, as the player chose it, launched from the port.
export ClientMain
call qMultiplay.ClientOptionsShip 0
call qMultiplay.ClientOptionsName 0
call qShip.Create 2
Copy
call qShip.InstallPlayerPilot 1
Pop
Copy
call qMultiplay.ClientOptionsName 0
LoadZero
call qMultiplay.SetPlayerShip 3
Pop
Copy
call qMultiplay.SetShipLimits 1
Pop
Copy
LoadString 1
call qMapEntity.FindByName 1
call qSim.Dock 2
Pop
Copy
call qShip.UndockSelf 1
Pop
Pop
Return
