; The front end's menus, found by the package's lower-case name. The game
; sets the main menu at start-up, whose screen calls MainMenuScreen to
; build its buttons; each button's select and mouse-up call its row's
; function. Rows whose screens do not exist yet open NotYetImplementedScreen.
package qfrontendgui
string "New game"
string ""
string "qFrontendGUI.NewGame"
string "Load"
string "qFrontendGUI.Load"
string "Multiplayer"
string "qFrontendGUI.Multiplayer"
string "Credits"
string "qFrontendGUI.Credits"
string "Quit"
string "qFrontendGUI.Quit"
string "map:/geog/fellmarch/kestrel"
string "qsampleact"
string "qcNotYetImplementedScreen"
string "qcCreditScreen"
string "Not yet implemented"
string "Back"
string "qFrontendGUI.Back"

; The menu: a column of buttons in the middle of the screen.
export MainMenuScreen
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 0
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
 LoadString 3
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
 LoadString 5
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
 LoadString 7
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
 LoadImmediate16I 240
 LoadImmediate16I 314
 LoadImmediate16I 400
 LoadImmediate16I 338
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 1
 LoadString 10
 LoadString 1
 LoadString 1
 LoadString 10
 LoadString 1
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

export Load
 LoadString 13
 call qWindowKit.PushScreen 1
 Pop
 Return

export Multiplayer
 LoadString 13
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
 LoadString 15
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 250
 LoadImmediate16I 400
 LoadImmediate16I 274
 call qWindowKit.CreateButton 5
 Copy
 LoadString 16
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

export Back
 call qWindowKit.PopScreen 0
 Pop
 Return
