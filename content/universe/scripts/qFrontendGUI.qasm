; The front end's menus, found by the package's lower-case name. The game
; opens the main menu in its frame at start-up, whose screen calls MainMenuScreen to build
; its rows; each row's button calls its row's function on select and on
; mouse-up. Load and the rows whose screens do not exist yet open their screen
; over the menu, in the frame; Back closes it. Multiplayer starts a
; multiplayer session, which opens its menu.
; Colours are the floats' bits.
package qfrontendgui
string ""
string "qFrontendGUI.NewGame"
string "New game"
string "qFrontendGUI.Load"
string "Load"
string "qFrontendGUI.Multiplayer"
string "Multiplayer"
string "qFrontendGUI.Credits"
string "Credits"
string "qFrontendGUI.Quit"
string "Quit"
string "map:/geog/fellmarch/kestrel"
string "qsampleact"
string "qcNotYetImplementedScreen"
string "qcCreditScreen"
string "Not yet implemented"
string "qFrontendGUI.Back"
string "Back"
string "qcMPMasterScreen"
string "qcSPPDALoadScreen"

; The menu: a column of rows in the middle of the screen, each a label in
; the menu's orange under a button, which is made later and so is hit first.
export MainMenuScreen
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 2
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 1
 LoadString 0
 LoadString 0
 LoadString 1
 LoadString 0
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 4
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 3
 LoadString 0
 LoadString 0
 LoadString 3
 LoadString 0
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 5
 LoadString 0
 LoadString 0
 LoadString 5
 LoadString 0
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 8
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 7
 LoadString 0
 LoadString 0
 LoadString 7
 LoadString 0
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 314
 LoadImmediate16I 400
 LoadImmediate16I 338
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 10
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 314
 LoadImmediate16I 400
 LoadImmediate16I 338
 call qWindowKit.CreateButton 5
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 9
 LoadString 0
 LoadString 0
 LoadString 9
 LoadString 0
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

; A new game starts the sample act at Kestrel.
export NewGame
 LoadString 11
 LoadString 12
 call qGame.StartNewGame 2
 Pop
 Return

; The PDA's load page, in the front end's frame.
export Load
 LoadString 19
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Multiplayer
 LoadString 18
 call qWindowKit.PushScreen 1
 Pop
 Return

export Credits
 LoadString 14
 call qWindowKit.PushScreen 1
 Pop
 Return

; With no screen left the game ends.
export Quit
 call qWindowKit.PopScreen 0
 Pop
 Return

; What the menu's unfinished rows open: a line and the way back.
export NotYetImplementedScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 200
 LoadImmediate16I 440
 LoadImmediate16I 224
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 15
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 250
 LoadImmediate16I 400
 LoadImmediate16I 274
 call qWindowKit.CreateStatic 5
 Copy
 LoadString 17
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F3FBE77
 LoadImmediate32U 0x00000000
 LoadImmediate32U 0x3F800000
 LoadImmediate32U 0x3F5BE76D
 LoadImmediate32U 0x3E8E5604
 LoadImmediate32U 0x3F19999A
 LoadImmediate32U 0x3EE617C2
 LoadImmediate32U 0x00000000
 call qWindowKit.SetStateColours 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 250
 LoadImmediate16I 400
 LoadImmediate16I 274
 call qWindowKit.CreateButton 5
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 0
 LoadString 16
 LoadString 0
 LoadString 0
 LoadString 16
 LoadString 0
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

; Back to the menu under it, in the front end's frame.
export Back
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return
