; The PDA's screens, found by the package's lower-case name. Each screen's
; class calls its function here to build its windows; the pages open over
; each other in the PDA's frame, Back closes the top one and Resume leaves
; the PDA for the screen below it. The base's PDA lists the story's movies
; the player has earned, and plays the one chosen again.
package qpdagui
string "PDA"
string "Load"
string ""
string "qPDAGUI.Load"
string "Options"
string "qPDAGUI.Options"
string "Back"
string "qPDAGUI.Back"
string "Demo"
string "Save"
string "qPDAGUI.Save"
string "Resume"
string "qPDAGUI.Leave"
string "Controls"
string "qPDAGUI.Controls"
string "Devices"
string "qPDAGUI.Devices"
string "Graphics"
string "qPDAGUI.Graphics"
string "Sound"
string "qPDAGUI.Sound"
string "Resolution"
string "qPDAGUI.Resolution"
string "Control"
string "Leave flight?"
string "Choose a ship"
string "Movies"
string "Are you sure?"
string "Restart"
string "qcSPPDALoadScreen"
string "qcSPPDASaveScreen"
string "qcSPPDAOptionsScreen"
string "qcSPPDAControlsScreen"
string "qcSPPDADeviceScreen"
string "qcSPPDAGraphicsScreen"
string "qcSPPDAResolutionScreen"
string "qcSPPDASoundScreen"
string "Slot 1"
string "qPDAGUI.SaveSlot1"
string "qPDAGUI.LoadSlot1"
string "qPDAGUI.Movies"
string "qcMoviesScreen"
string "Prelude"
string "qPDAGUI.PlayPrelude"
string "/movies/prelude"
string "Discovery"
string "qPDAGUI.PlayDiscovery"
string "/movies/PBDiscovery"
string "The base"
string "qPDAGUI.PlayBaseEntry"
string "/movies/PB_Beauty"
string "Jail break"
string "qPDAGUI.PlayJailBreak"
string "/movies/midtro"
string "Outro"
string "qPDAGUI.PlayOutro"
string "/movies/outro"

export SPMainPDAScreen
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
 LoadString 1
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 3
 LoadString 2
 LoadString 2
 LoadString 3
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 4
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPDemoMainScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 8
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 4
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPBasePDAScreen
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
 LoadString 1
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 3
 LoadString 2
 LoadString 2
 LoadString 3
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 10
 LoadString 2
 LoadString 2
 LoadString 10
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 4
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 11
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 12
 LoadString 2
 LoadString 2
 LoadString 12
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 314
 LoadImmediate16I 400
 LoadImmediate16I 338
 call qWindowKit.CreateButton 5
 Copy
 LoadString 26
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 40
 LoadString 2
 LoadString 2
 LoadString 40
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPFlightPDAScreen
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
 LoadString 1
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 3
 LoadString 2
 LoadString 2
 LoadString 3
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 10
 LoadString 2
 LoadString 2
 LoadString 10
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 4
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 LoadString 2
 LoadString 5
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 11
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 12
 LoadString 2
 LoadString 2
 LoadString 12
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDALoadScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 1
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 130
 LoadImmediate16I 400
 LoadImmediate16I 154
 call qWindowKit.CreateButton 5
 Copy
 LoadString 37
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 39
 LoadString 2
 LoadString 2
 LoadString 39
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDASaveScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 9
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 130
 LoadImmediate16I 400
 LoadImmediate16I 154
 call qWindowKit.CreateButton 5
 Copy
 LoadString 37
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 38
 LoadString 2
 LoadString 2
 LoadString 38
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDAOptionsScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 4
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 13
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 14
 LoadString 2
 LoadString 2
 LoadString 14
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 15
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 16
 LoadString 2
 LoadString 2
 LoadString 16
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 17
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 18
 LoadString 2
 LoadString 2
 LoadString 18
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 19
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 20
 LoadString 2
 LoadString 2
 LoadString 20
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 314
 LoadImmediate16I 400
 LoadImmediate16I 338
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDAControlsScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 13
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDADeviceScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 15
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDAGraphicsScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 17
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 21
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 22
 LoadString 2
 LoadString 2
 LoadString 22
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDAResolutionScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 21
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPPDASoundScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 19
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export ControlScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 23
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export FlightConfirmScreen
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
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export InstantActionShipChoiceScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 25
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export MoviesScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 26
 call qWindowKit.SetTitle 2
 Pop
 LoadImmediate16I 0
 call qGame.GotEarnedMovie 1
 GoFalse unearned_prelude
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 134
 LoadImmediate16I 400
 LoadImmediate16I 158
 call qWindowKit.CreateButton 5
 Copy
 LoadString 42
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 43
 LoadString 2
 LoadString 2
 LoadString 43
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
unearned_prelude:
 LoadImmediate16I 1
 call qGame.GotEarnedMovie 1
 GoFalse unearned_discovery
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 45
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 46
 LoadString 2
 LoadString 2
 LoadString 46
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
unearned_discovery:
 LoadImmediate16I 2
 call qGame.GotEarnedMovie 1
 GoFalse unearned_beauty
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 206
 LoadImmediate16I 400
 LoadImmediate16I 230
 call qWindowKit.CreateButton 5
 Copy
 LoadString 48
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 49
 LoadString 2
 LoadString 2
 LoadString 49
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
unearned_beauty:
 LoadImmediate16I 3
 call qGame.GotEarnedMovie 1
 GoFalse unearned_midtro
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 51
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 52
 LoadString 2
 LoadString 2
 LoadString 52
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
unearned_midtro:
 LoadImmediate16I 4
 call qGame.GotEarnedMovie 1
 GoFalse unearned_outro
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 54
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 55
 LoadString 2
 LoadString 2
 LoadString 55
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
unearned_outro:
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 314
 LoadImmediate16I 400
 LoadImmediate16I 338
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export PDAConfirmScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 27
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export RestartScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 28
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 6
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 LoadString 2
 LoadString 7
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export Load
 LoadString 29
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Save
 LoadString 30
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Options
 LoadString 31
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Controls
 LoadString 32
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Devices
 LoadString 33
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Graphics
 LoadString 34
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Resolution
 LoadString 35
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Sound
 LoadString 36
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

; The game saved in the first slot under the time it was saved, then back
; to the page below.
export SaveSlot1
 LoadOne
 call qGame.RealTime 0
 call qGame.SaveGame 2
 Pop
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

; The game of the first slot loaded; an empty slot loads nothing, as an
; empty name would start a new game instead.
export LoadSlot1
 LoadOne
 call qGame.NameOfSaveInSlot 1
 Copy
 LoadString 2
 EqualObjects
 GoTrue empty
 call qGame.LoadGame 1
 Pop
 Return
empty:
 Pop
 Return

export Back
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return

export Leave
 call qWindowKit.PopScreen 0
 Pop
 Return

; The movies page and its rows: each plays its movie over the PDA.
export Movies
 LoadString 41
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export PlayPrelude
 LoadString 44
 call qGame.PlayMovie 1
 Pop
 Return

export PlayDiscovery
 LoadString 47
 call qGame.PlayMovie 1
 Pop
 Return

export PlayBaseEntry
 LoadString 50
 call qGame.PlayMovie 1
 Pop
 Return

export PlayJailBreak
 LoadString 53
 call qGame.PlayMovie 1
 Pop
 Return

export PlayOutro
 LoadString 56
 call qGame.PlayMovie 1
 Pop
 Return
