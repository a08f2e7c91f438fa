; The deathmatch rules, the server's callbacks of the package "qDeathMatch".
package qdeathmatch
string "deathmatch"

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
