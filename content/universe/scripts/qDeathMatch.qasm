; The deathmatch rules: the server's callbacks of the package "qDeathMatch",
; and the client's: its start, its pages in the game and at its end.
package qdeathmatch
string "deathmatch"
string "tallow_port"
string "Scores"
string "Game over"
string "Frags"
string "Deaths"
string "Back"
string "qDeathMatch.LeaveGame"
string ""
string "qcMultiplayScreen"
string "qcMultiplayScreenInGame"
string "qcPDAOverlayManager"
string "qcNetworkScreen"
string "-"
string "0"
string "1"
string "2"
string "3"
string "4"
string "5"
string "6"
string "7"
string "8"
string "9"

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

; The end of the game brings its table up over the flight.
export ClientEndGame
LoadString 9
call qWindowKit.AddOverlayScreen 1
Pop
Return

; A death brings the player's scores up; releasing the score key closes them.
export ClientPlayerKilled
LoadString 10
call qWindowKit.AddOverlayScreen 1
Pop
Return

; The table's Back leaves the game for the network menu.
export LeaveGame
call qWindowKit.PopScreen 0
Pop
LoadString 11
call qWindowKit.PushScreen 1
Pop
LoadString 12
call qWindowKit.AddOverlayScreen 1
Pop
Return

; The pages of the three game screens: once the game has ended, its table
; (each player's name and frags, in the order the server sent them) and
; Back; before, the player's own frags and deaths. Local 0 counts the rows,
; local 1 holds a row's top.
export ClientGUI
LoadZero
LoadZero
LoadZero
LoadImmediate16I 200
LoadImmediate16I 80
LoadImmediate16I 440
LoadImmediate16I 104
call qWindowKit.CreateStatic 5
LoadString 2
call qWindowKit.SetTitle 2
Pop
call qMultiplay.IsGameEnded 0
GoFalse scoring
LoadZero
LoadImmediate16I 200
LoadImmediate16I 110
LoadImmediate16I 440
LoadImmediate16I 134
call qWindowKit.CreateStatic 5
LoadString 3
call qWindowKit.SetTitle 2
Pop
row:
call qMultiplay.ClientEndGameInfoCount 0
Load 0
LessI
GoFalse rows
LoadImmediate16I 150
LoadImmediate16I 30
Load 0
MultiplyI
AddI
Store 1
LoadZero
LoadImmediate16I 160
Load 1
LoadImmediate16I 400
LoadImmediate16I 24
Load 1
AddI
call qWindowKit.CreateStatic 5
Load 0
call qMultiplay.ClientEndGameInfoName 1
call qWindowKit.SetTitle 2
Pop
LoadImmediate16I 420
Load 1
Load 0
call qMultiplay.ClientEndGameInfoFrags 1
InternalCall 0 ShowNumber 3
Pop
Load 0
LoadOne
AddI
Store 0
Goto row
rows:
LoadZero
LoadImmediate16I 240
LoadImmediate16I 376
LoadImmediate16I 400
LoadImmediate16I 400
call qWindowKit.CreateButton 5
Copy
LoadString 6
call qWindowKit.SetTitle 2
Pop
LoadString 8
LoadString 8
LoadString 8
LoadString 8
LoadString 7
LoadString 8
LoadString 8
LoadString 7
LoadString 8
call qWindowKit.SetInputFunctions 10
Pop
Pop
Pop
Return
scoring:
LoadZero
LoadImmediate16I 200
LoadImmediate16I 150
LoadImmediate16I 320
LoadImmediate16I 174
call qWindowKit.CreateStatic 5
LoadString 4
call qWindowKit.SetTitle 2
Pop
LoadImmediate16I 340
LoadImmediate16I 150
call qMultiplay.ClientFragCount 0
InternalCall 0 ShowNumber 3
Pop
LoadZero
LoadImmediate16I 200
LoadImmediate16I 180
LoadImmediate16I 320
LoadImmediate16I 204
call qWindowKit.CreateStatic 5
LoadString 5
call qWindowKit.SetTitle 2
Pop
LoadImmediate16I 340
LoadImmediate16I 180
call qMultiplay.ClientKilledCount 0
InternalCall 0 ShowNumber 3
Pop
Pop
Pop
Return

; Arguments: the left and top of a number and the number, shown in its
; decimal digits, a minus sign before a negative one; 99 and more show as
; 99.
export ShowNumber
LoadZero
Load 2
LessI
GoFalse positive
Load 0
Load 1
LoadString 13
InternalCall 0 ShowText 3
Pop
LoadImmediate16I 10
Load 0
AddI
Store 0
Load 2
NegateI
Store 2
positive:
LoadImmediate16I 99
Load 2
GreaterI
GoFalse small
LoadImmediate16I 99
Store 2
small:
LoadImmediate16I 10
Load 2
LessI
GoTrue ones
Load 0
Load 1
LoadImmediate16I 10
Load 2
DivideI
InternalCall 0 ShowDigit 3
Pop
LoadImmediate16I 10
Load 0
AddI
Store 0
ones:
Load 0
Load 1
LoadImmediate16I 10
Load 2
ModulusI
InternalCall 0 ShowDigit 3
Return

; Arguments: the left and top of a digit and the digit.
export ShowDigit
Load 0
Load 1
LoadString 14
Load 2
LoadZero
Equal
GoTrue digit
Pop
LoadString 15
Load 2
LoadOne
Equal
GoTrue digit
Pop
LoadString 16
Load 2
LoadImmediate8I 2
Equal
GoTrue digit
Pop
LoadString 17
Load 2
LoadImmediate8I 3
Equal
GoTrue digit
Pop
LoadString 18
Load 2
LoadImmediate8I 4
Equal
GoTrue digit
Pop
LoadString 19
Load 2
LoadImmediate8I 5
Equal
GoTrue digit
Pop
LoadString 20
Load 2
LoadImmediate8I 6
Equal
GoTrue digit
Pop
LoadString 21
Load 2
LoadImmediate8I 7
Equal
GoTrue digit
Pop
LoadString 22
Load 2
LoadImmediate8I 8
Equal
GoTrue digit
Pop
LoadString 23
digit:
InternalCall 0 ShowText 3
Return

; Arguments: the left and top of a character's cell and its text.
export ShowText
LoadZero
Load 0
Load 1
LoadImmediate16I 10
Load 0
AddI
LoadImmediate16I 24
Load 1
AddI
call qWindowKit.CreateStatic 5
Load 2
call qWindowKit.SetTitle 2
Return
