; The multiplayer menus, found by the package's lower-case name: the
; network menu over the PDA, the player's choices, hosting a game on this
; machine and joining one that answers here. Pages open over each other in
; the PDA's frame; Back closes the top one.
package qnetworkgui
string "Multiplayer"
string ""
string "qNetworkGUI.Host"
string "Host a game"
string "qNetworkGUI.JoinLAN"
string "Join a game"
string "qNetworkGUI.Player"
string "Player"
string "qNetworkGUI.Leave"
string "Back"
string "Name"
string "qcMultiplayServerScreen"
string "qcMultiplayLANScreen"
string "qcMultiplayOptionsScreen"
string "qcMultiplayServerScreenEx"
string "qcMPMasterScreen"
string "Ship"
string "qNetworkGUI.SavePlayer"
string "Server"
string "Game"
string "Map"
string "qNetworkGUI.StartServer"
string "Start"
string "qNetworkGUI.Advanced"
string "Limits"
string "qNetworkGUI.Back"
string "qNetworkGUI.ShortGame"
string "10 frags, 10 minutes"
string "qNetworkGUI.LongGame"
string "20 frags, 20 minutes"
string "Corsair's Lair"
string "qDeathMatch"
string "map:/geog/fellmarch/hobbs_world"
string "-sn \"Corsair's Lair\" -sp qDeathMatch -sm map:/geog/fellmarch/hobbs_world -sfl 10 -stl 600"
string "-sn \"Corsair's Lair\" -sp qDeathMatch -sm map:/geog/fellmarch/hobbs_world -sfl 20 -stl 1200"
string "127.0.0.1"
string "qcSpaceFlightScreen"
string "The server did not start"
string "qNetworkGUI.Refresh"
string "Refresh"
string "qNetworkGUI.JoinListed"
string "No servers found"
string "qNetworkGUI.FirstBlood"
string "1 frag, 5 minutes"
string "-sn \"Corsair's Lair\" -sp qDeathMatch -sm map:/geog/fellmarch/hobbs_world -sfl 1 -stl 300"

; The multiplayer menu over the PDA: the player's saved choices are read
; each time it opens.
export NetworkScreen
 call qMultiplay.ClientOptionsLoad 0
 Pop
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 0
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 3
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 2
 LoadString 1
 LoadString 1
 LoadString 2
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 5
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 4
 LoadString 1
 LoadString 1
 LoadString 4
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 7
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 6
 LoadString 1
 LoadString 1
 LoadString 6
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 8
 LoadString 1
 LoadString 1
 LoadString 8
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 330
 LoadImmediate16I 300
 LoadImmediate16I 354
 call qWindowKit.CreateStatic 5
 LoadString 10
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 300
 LoadImmediate16I 330
 LoadImmediate16I 440
 LoadImmediate16I 354
 call qWindowKit.CreateStatic 5
 call qMultiplay.ClientOptionsName 0
 call qWindowKit.SetTitle 2
 Pop
 Return

export Host
 LoadString 11
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export JoinLAN
 LoadString 12
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Player
 LoadString 13
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Advanced
 LoadString 14
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

; Leaving the menu ends the multiplayer session under it, and the server
; this machine hosted.
export Leave
 call qMultiplay.ServerAppTerminate 0
 Pop
 LoadString 15
 call qWindowKit.PopScreensTo 1
 Pop
 call qWindowKit.PopScreen 0
 Pop
 Return

export Back
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

; The player's name and ship as saved; Back keeps them.
export PlayerOptions
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 7
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 120
 LoadImmediate16I 130
 LoadImmediate16I 220
 LoadImmediate16I 154
 call qWindowKit.CreateStatic 5
 LoadString 10
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 220
 LoadImmediate16I 130
 LoadImmediate16I 560
 LoadImmediate16I 154
 call qWindowKit.CreateStatic 5
 call qMultiplay.ClientOptionsName 0
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 120
 LoadImmediate16I 160
 LoadImmediate16I 220
 LoadImmediate16I 184
 call qWindowKit.CreateStatic 5
 LoadString 16
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 220
 LoadImmediate16I 160
 LoadImmediate16I 560
 LoadImmediate16I 184
 call qWindowKit.CreateStatic 5
 call qMultiplay.ClientOptionsShip 0
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 17
 LoadString 1
 LoadString 1
 LoadString 17
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SavePlayer
 call qMultiplay.ClientOptionsSave 0
 Pop
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

; The game this machine hosts: its server runs beside the game on this
; machine, and the game joins it there.
export NetworkServerScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 3
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 120
 LoadImmediate16I 120
 LoadImmediate16I 220
 LoadImmediate16I 144
 call qWindowKit.CreateStatic 5
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 220
 LoadImmediate16I 120
 LoadImmediate16I 560
 LoadImmediate16I 144
 call qWindowKit.CreateStatic 5
 call qMultiplay.ClientOptionsServerName 0
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 120
 LoadImmediate16I 148
 LoadImmediate16I 220
 LoadImmediate16I 172
 call qWindowKit.CreateStatic 5
 LoadString 19
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 220
 LoadImmediate16I 148
 LoadImmediate16I 560
 LoadImmediate16I 172
 call qWindowKit.CreateStatic 5
 call qMultiplay.ClientOptionsServerPackage 0
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 120
 LoadImmediate16I 176
 LoadImmediate16I 220
 LoadImmediate16I 200
 call qWindowKit.CreateStatic 5
 LoadString 20
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 220
 LoadImmediate16I 176
 LoadImmediate16I 560
 LoadImmediate16I 200
 call qWindowKit.CreateStatic 5
 call qMultiplay.ClientOptionsServerMap 0
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 222
 LoadImmediate16I 400
 LoadImmediate16I 246
 call qWindowKit.CreateButton 5
 Copy
 LoadString 22
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 21
 LoadString 1
 LoadString 1
 LoadString 21
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 258
 LoadImmediate16I 400
 LoadImmediate16I 282
 call qWindowKit.CreateButton 5
 Copy
 LoadString 24
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 23
 LoadString 1
 LoadString 1
 LoadString 23
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 294
 LoadImmediate16I 400
 LoadImmediate16I 318
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 25
 LoadString 1
 LoadString 1
 LoadString 25
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

; The limits of the hosted game.
export NetworkServerScreenAdvanced
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 24
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 27
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 26
 LoadString 1
 LoadString 1
 LoadString 26
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 29
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 28
 LoadString 1
 LoadString 1
 LoadString 28
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 43
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 42
 LoadString 1
 LoadString 1
 LoadString 42
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 25
 LoadString 1
 LoadString 1
 LoadString 25
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export ShortGame
 LoadImmediate16I 10
 call qMultiplay.ClientOptionsSetServerFragLimit 1
 Pop
 LoadImmediate16I 600
 call qMultiplay.ClientOptionsSetServerTimeLimit 1
 Pop
 call qMultiplay.ClientOptionsSave 0
 Pop
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

; A duel: the first kill ends it.
export FirstBlood
 LoadOne
 call qMultiplay.ClientOptionsSetServerFragLimit 1
 Pop
 LoadImmediate16I 300
 call qMultiplay.ClientOptionsSetServerTimeLimit 1
 Pop
 call qMultiplay.ClientOptionsSave 0
 Pop
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

export LongGame
 LoadImmediate16I 20
 call qMultiplay.ClientOptionsSetServerFragLimit 1
 Pop
 LoadImmediate16I 1200
 call qMultiplay.ClientOptionsSetServerTimeLimit 1
 Pop
 call qMultiplay.ClientOptionsSave 0
 Pop
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

; Starts the server with the chosen limits and joins it on this machine;
; a server that does not start or cannot be found says so.
export StartServer
 LoadOne
 call qMultiplay.ClientOptionsSetHostSession 1
 Pop
 LoadString 30
 call qMultiplay.ClientOptionsSetServerName 1
 Pop
 LoadString 31
 call qMultiplay.ClientOptionsSetServerPackage 1
 Pop
 LoadString 32
 call qMultiplay.ClientOptionsSetServerMap 1
 Pop
 call qMultiplay.ClientOptionsSave 0
 Pop
 LoadImmediate16I 20
 call qMultiplay.ClientOptionsServerFragLimit 0
 Equal
 GoTrue long
 LoadOne
 call qMultiplay.ClientOptionsServerFragLimit 0
 Equal
 GoTrue duel
 LoadString 33
 Goto spawn
long:
 LoadString 34
 Goto spawn
duel:
 LoadString 44
spawn:
 call qMultiplay.ServerAppSpawn 1
 Pop
 call qMultiplay.IsServerAppSpawned 0
 GoFalse failed
 LoadString 35
 call qMultiplay.ClientSetLastAddress 1
 Pop
 LoadString 35
 LoadString 30
 call qMultiplay.ServerSessionIndexFromName 2
 Copy
 LoadZero
 GreaterI
 GoTrue lost
 call qGame.JoinNetworkGame 1
 Pop
 call qWindowKit.PopScreen 0
 Pop
 LoadString 36
 call qWindowKit.PushScreen 1
 Pop
 Return
lost:
 Pop
 call qMultiplay.ServerAppTerminate 0
 Pop
failed:
 LoadZero
 LoadImmediate16I 160
 LoadImmediate16I 340
 LoadImmediate16I 480
 LoadImmediate16I 364
 call qWindowKit.CreateStatic 5
 LoadString 37
 call qWindowKit.SetTitle 2
 Pop
 Return

; The servers that answer on this machine; choosing one joins it. The scan
; runs whole inside ServerBrowserBeginLAN, so the list is there when it
; returns. Local 0 counts the servers, local 1 holds the list.
export NetworkLANScreen
 LoadZero
 LoadZero
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 5
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 340
 LoadImmediate16I 400
 LoadImmediate16I 364
 call qWindowKit.CreateButton 5
 Copy
 LoadString 39
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 38
 LoadString 1
 LoadString 1
 LoadString 38
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 376
 LoadImmediate16I 400
 LoadImmediate16I 400
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 25
 LoadString 1
 LoadString 1
 LoadString 25
 LoadString 1
 call qWindowKit.SetInputFunctions 10
 Pop
 call qMultiplay.ServerBrowserBeginLAN 0
 Pop
 call qMultiplay.ServerBrowserCount 0
 GoFalse none
 LoadZero
 LoadImmediate16I 160
 LoadImmediate16I 120
 LoadImmediate16I 480
 LoadImmediate16I 320
 LoadOne
 call qWindowKit.CreateListBox 6
 Store 1
 Load 1
 LoadString 40
 call qWindowKit.SetSelectFunction 2
 Pop
next:
 call qMultiplay.ServerBrowserCount 0
 Load 0
 LessI
 GoFalse listed
 Load 1
 LoadZero
 LoadImmediate16I 160
 LoadImmediate16I 120
 LoadImmediate16I 480
 LoadImmediate16I 144
 call qWindowKit.CreateStatic 5
 Copy
 Load 0
 call qMultiplay.ServerBrowserSessionName 1
 call qWindowKit.SetTitle 2
 Pop
 call qWindowKit.AddListEntry 2
 Pop
 Load 0
 LoadOne
 AddI
 Store 0
 Goto next
none:
 LoadZero
 LoadImmediate16I 160
 LoadImmediate16I 200
 LoadImmediate16I 480
 LoadImmediate16I 224
 call qWindowKit.CreateStatic 5
 LoadString 41
 call qWindowKit.SetTitle 2
 Pop
listed:
 Pop
 Pop
 Return

; A new scan from a new browser, with a new list.
export Refresh
 call qWindowKit.RemoveLastOverlay 0
 Pop
 LoadString 12
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

; Arguments: the list and the chosen server's place in it.
export JoinListed
 Load 1
 call qMultiplay.ServerBrowserSessionIndex 1
 Copy
 LoadZero
 GreaterI
 GoTrue gone
 LoadZero
 call qMultiplay.ClientOptionsSetHostSession 1
 Pop
 Load 1
 call qMultiplay.ServerBrowserAddress 1
 call qMultiplay.ClientSetLastAddress 1
 Pop
 call qGame.JoinNetworkGame 1
 Pop
 call qWindowKit.PopScreen 0
 Pop
 LoadString 36
 call qWindowKit.PushScreen 1
 Pop
 Return
gone:
 Pop
 Return
