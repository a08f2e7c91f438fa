; The home base's screens, found by the package's lower-case name. Each
; screen's class calls its function here to build its windows; each button
; opens the next screen over the base, Back closes the top one. The PDA
; opens over the base in its own frame. The first visit plays the movie of
; the base's discovery, which the player earns by it.
package qbasegui
string "Home base"
string "Hangar"
string ""
string "qBaseGUI.Hangar"
string "Comms"
string "qBaseGUI.Comms"
string "Computer"
string "qBaseGUI.Computer"
string "Customise"
string "qBaseGUI.Customise"
string "PDA"
string "qBaseGUI.PDA"
string "Loadout"
string "qBaseGUI.Loadout"
string "Manifest"
string "qBaseGUI.Manifest"
string "Ship type"
string "qBaseGUI.ShipType"
string "Back"
string "qBaseGUI.Back"
string "Inbox"
string "qBaseGUI.Inbox"
string "Archive"
string "qBaseGUI.Archive"
string "Messages"
string "qBaseGUI.Messages"
string "Computer comms"
string "Trading"
string "qBaseGUI.Trading"
string "Inventory"
string "qBaseGUI.Inventory"
string "Encyclopaedia"
string "qBaseGUI.Encyclopaedia"
string "Puzzle"
string "qBaseGUI.Puzzle"
string "Add cargo"
string "qBaseGUI.AddCargo"
string "Recycling"
string "qBaseGUI.Recycling"
string "Manufacturing"
string "qBaseGUI.Manufacturing"
string "Statistics"
string "qBaseGUI.Statistics"
string "qcSPHangarScreen"
string "qcSPCommsMainMenuScreen"
string "qcSPComputerMenuScreen"
string "qcSPCustomiseScreen"
string "qcSPLoadoutScreen"
string "qcSPManifestScreen"
string "qcSPShipTypeScreen"
string "qcSPInboxScreen"
string "qcSPArchiveScreen"
string "qcSPMessagesScreen"
string "qcSPComputerTradingScreen"
string "qcSPInventoryScreen"
string "qcSPEncyclopaediaScreen"
string "qcSPComputerPuzzleScreen"
string "qcSPAddCargoScreen"
string "qcSPRecyclingScreen"
string "qcSPManufacturingScreen"
string "qcSPStatisticsScreen"
string "qcPDAOverlayManager"
string "qcSPBasePDAScreen"
string "/movies/PBDiscovery"

export SPBaseScreen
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
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 8
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 9
 LoadString 2
 LoadString 2
 LoadString 9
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
 LoadString 10
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 11
 LoadString 2
 LoadString 2
 LoadString 11
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 LoadOne
 call qGame.GotEarnedMovie 1
 GoTrue discovered
 LoadString 63
 call qGame.PlayMovie 1
 Pop
discovered:
 Return

export SPHangarScreen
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
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 12
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 13
 LoadString 2
 LoadString 2
 LoadString 13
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
 LoadString 14
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 15
 LoadString 2
 LoadString 2
 LoadString 15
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
 LoadString 16
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 17
 LoadString 2
 LoadString 2
 LoadString 17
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
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPLoadoutScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 12
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPManifestScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 14
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPShipTypeScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 16
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPCommsMainMenuScreen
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
 LoadString 20
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 21
 LoadString 2
 LoadString 2
 LoadString 21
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
 LoadString 22
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 23
 LoadString 2
 LoadString 2
 LoadString 23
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
 LoadString 24
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 25
 LoadString 2
 LoadString 2
 LoadString 25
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
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPComputerCommsScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 26
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPComputerMenuScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 6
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
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 28
 LoadString 2
 LoadString 2
 LoadString 28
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
 LoadString 29
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 30
 LoadString 2
 LoadString 2
 LoadString 30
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
 LoadString 31
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 32
 LoadString 2
 LoadString 2
 LoadString 32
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
 LoadString 33
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 34
 LoadString 2
 LoadString 2
 LoadString 34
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
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPInboxScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 20
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPArchiveScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 22
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPMessagesScreen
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
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPEncyclopaediaScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 31
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPTradingScreen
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
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPInventoryScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 29
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 35
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 36
 LoadString 2
 LoadString 2
 LoadString 36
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
 LoadImmediate16I 242
 LoadImmediate16I 400
 LoadImmediate16I 266
 call qWindowKit.CreateButton 5
 Copy
 LoadString 39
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
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 278
 LoadImmediate16I 400
 LoadImmediate16I 302
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPCargoScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 35
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPRecyclingScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 37
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPManufacturingScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 39
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPCustomiseScreen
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
 LoadString 41
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 42
 LoadString 2
 LoadString 2
 LoadString 42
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
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export SPStatisticsScreen
 LoadZero
 LoadImmediate16I 200
 LoadImmediate16I 80
 LoadImmediate16I 440
 LoadImmediate16I 104
 call qWindowKit.CreateStatic 5
 LoadString 41
 call qWindowKit.SetTitle 2
 Pop
 LoadZero
 LoadImmediate16I 240
 LoadImmediate16I 170
 LoadImmediate16I 400
 LoadImmediate16I 194
 call qWindowKit.CreateButton 5
 Copy
 LoadString 18
 call qWindowKit.SetTitle 2
 Pop
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 LoadString 2
 LoadString 19
 LoadString 2
 call qWindowKit.SetInputFunctions 10
 Pop
 Return

export Hangar
 LoadString 43
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Comms
 LoadString 44
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Computer
 LoadString 45
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Customise
 LoadString 46
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Loadout
 LoadString 47
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Manifest
 LoadString 48
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export ShipType
 LoadString 49
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Inbox
 LoadString 50
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Archive
 LoadString 51
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Messages
 LoadString 52
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Trading
 LoadString 53
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Inventory
 LoadString 54
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Encyclopaedia
 LoadString 55
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Puzzle
 LoadString 56
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export AddCargo
 LoadString 57
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Recycling
 LoadString 58
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Manufacturing
 LoadString 59
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Statistics
 LoadString 60
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export PDA
 LoadString 61
 call qWindowKit.PushScreen 1
 Pop
 LoadString 62
 call qWindowKit.AddOverlayScreen 1
 Pop
 Return

export Back
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return
