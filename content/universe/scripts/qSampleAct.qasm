; The sample story's act, one package found by its lower-case name. A new
; game names it; its "Main" runs once the flight world is loaded, in the
; start system, kestrel, and sets the session up, one function a part so
; that a variant of the act can reuse them: the story's prelude (a movie
; shown once the load ends), the factions, the cargo and trades, the
; player's ship from the loadout's standard preset (a new game's loadout is
; empty until then) launched from the post before lumen's gate, the story's
; objectives, caption and e-mails, the ships about the post and the post's
; freighter and guns. Its "BaseMain" runs each time the player enters the
; base, and shows the base entry's movie the first time after its discovery.
; Its "SystemEnter", one of the "System" hooks, carries the story on from
; lumen to hobbs_world.
package qsampleact
string "navy"
string "raiders"
string "kestrel_freight"
string "cargo_ore"
string ""
string "cargo_water"
string "cargo_medicine"
string "cargo_dockonautoturret"
string "ini:/subsims/systems/player/dock_on_turret"
string "cargo_turretfighter"
string "cargo_remotefighter"
string "cargo_weaponlinkinghardware"
string "cargo_player_heat_sink"
string "ini:/subsims/systems/player/heat_sink"
string "cargo_player_heavy_heat_sink"
string "ini:/subsims/systems/player/heavy_heat_sink"
string "cargo_player_reactor"
string "ini:/subsims/systems/player/reactor"
string "cargo_player_eps"
string "ini:/subsims/systems/player/eps"
string "cargo_player_thrusters"
string "ini:/subsims/systems/player/thrusters"
string "cargo_player_drive"
string "ini:/subsims/systems/player/drive"
string "cargo_player_passive_sensor"
string "ini:/subsims/systems/player/passive_sensor"
string "cargo_player_active_sensor"
string "ini:/subsims/systems/player/active_sensor"
string "cargo_player_lds_drive"
string "ini:/subsims/systems/player/lds_drive"
string "cargo_player_capsule_drive"
string "ini:/subsims/systems/player/capsule_drive"
string "cargo_player_cpu"
string "ini:/subsims/systems/player/cpu"
string "cargo_player_lda"
string "ini:/subsims/systems/player/lda"
string "cargo_player_autorepair"
string "ini:/subsims/systems/player/autorepair"
string "cargo_player_sensor_disruptor"
string "ini:/subsims/systems/player/sensor_disruptor"
string "cargo_player_aggressor_shield"
string "ini:/subsims/systems/player/aggressor_shield"
string "cargo_player_point_defence_turret"
string "ini:/subsims/systems/player/point_defence_turret"
string "cargo_player_light_cannon"
string "ini:/subsims/systems/player/light_cannon"
string "cargo_player_heavy_cannon"
string "ini:/subsims/systems/player/heavy_cannon"
string "cargo_player_slug_thrower"
string "ini:/subsims/systems/player/slug_thrower"
string "cargo_player_assault_cannon_ring"
string "ini:/subsims/systems/player/assault_cannon_ring"
string "cargo_player_turret_fighter_cannon"
string "ini:/subsims/systems/player/turret_fighter_cannon"
string "cargo_player_missile_launcher_twinpack"
string "ini:/subsims/systems/player/missile_launcher_twinpack"
string "cargo_player_missile_launcher_tripack"
string "ini:/subsims/systems/player/missile_launcher_tripack"
string "cargo_player_missile_launcher_quadpack"
string "ini:/subsims/systems/player/missile_launcher_quadpack"
string "cargo_player_countermeasure_launcher"
string "ini:/subsims/systems/player/countermeasure_launcher"
string "cargo_upgrade_secondry_ring"
string "ini:/subsims/systems/player/subsystems/secondry_ring"
string "cargo_upgrade_internal_magasine"
string "ini:/subsims/systems/player/subsystems/internal_magasine"
string "cargo_upgrade_memory_module"
string "ini:/subsims/systems/player/subsystems/memory_module"
string "cargo_upgrade_heat_exchanger"
string "ini:/subsims/systems/player/subsystems/heat_exchanger"
string "cargo_upgrade_reactor_booster"
string "ini:/subsims/systems/player/subsystems/reactor_booster"
string "cargo_upgrade_sensor_amplifier"
string "ini:/subsims/systems/player/subsystems/sensor_amplifier"
string "cargo_upgrade_cannon_cooler"
string "ini:/subsims/systems/player/subsystems/cannon_cooler"
string "cargo_upgrade_armour_plating"
string "ini:/upgrades/ship/armour_plating"
string "cargo_upgrade_hull_bracing"
string "ini:/upgrades/ship/hull_bracing"
string "cargo_upgrade_trim_tabs"
string "ini:/upgrades/ship/trim_tabs"
string "cargo_program_pursuit"
string "ini:/subsims/programs/pursuit"
string "cargo_program_engine_management"
string "ini:/subsims/programs/engine_management"
string "cargo_program_military_tracking"
string "ini:/subsims/programs/military_tracking"
string "cargo_program_occlusion_monitoring"
string "ini:/subsims/programs/occlusion_monitoring"
string "cargo_program_repair_output"
string "ini:/subsims/programs/repair_output"
string "cargo_program_remote_link"
string "ini:/subsims/programs/remote_link"
string "cargo_program_stealth"
string "ini:/subsims/programs/stealth"
string "cargo_program_zoom"
string "ini:/subsims/programs/zoom"
string "cargo_cannon_rounds"
string "ini:/sims/munitions/bullet"
string "cargo_seeker_missiles"
string "ini:/sims/munitions/seeker"
string "cargo_category_goods"
string "cargo_category_craft"
string "cargo_category_hardware"
string "cargo_category_player_systems"
string "cargo_superset_trade_goods"
string "cargo_superset_ship_equipment"
string "ini:/subsims/systems/player/magazines/seeker"
string "ini:/subsims/systems/player/magazines/ldsi"
string "ini:/subsims/systems/player/magazines/rocket"
string "ini:/subsims/systems/player/magazines/disruptor"
string "ini:/subsims/systems/player/magazines/mine"
string "ini:/subsims/systems/player/magazines/flare"
string "ini:/subsims/systems/player/magazines/remote"
string "Kestrel Runner"
string "lumen_gate_post"
string "a1_reach_lumen"
string "a1_m01_protect_drone"
string "act_1_name"
string "email_subject_welcome"
string "email_sender_kestrel_traffic"
string "email_body_welcome"
string "email_subject_patrol"
string "email_sender_navy_liaison"
string "email_body_patrol"
string "ini:/sims/ships/drone"
string "Target Drone"
string "ini:/sims/ships/gunnery_target"
string "Gunnery Target"
string "Navy Lead"
string "Navy Port Wing"
string "Navy Starboard Wing"
string "Raider Scout"
string "Raider Striker"
string "Raider Escort"
string "ini:/sims/cargo/medicine_pod"
string "Medicine Pod"
string "ini:/sims/ships/freighter"
string "Post Freighter"
string "email_body_contract"
string "email_subject_contract"
string "email_sender_cargo_broker"
string "Fellmarch Cargo Exchange"
string "/movies/prelude"
string "/movies/PB_Beauty"
string "email_body_hobbs_orders"
string "email_subject_hobbs_orders"
string "lumen"
string "hobbs_world"
string "a1_reach_hobbs_world"
string "email_body_hobbs_arrival"
string "email_subject_hobbs_arrival"
string "email_sender_tallow_traffic"
string "a1_hobbs_world_name"

export Main
InternalCall 0 Prelude 0
Pop
InternalCall 0 MakeFactions 0
Pop
InternalCall 0 MakeCargo 0
Pop
InternalCall 0 LaunchPlayerShip 0
Pop
InternalCall 0 GiveStory 0
Pop
InternalCall 0 PlaceShips 0
Pop
InternalCall 0 ArmThePost 0
Pop
Return

; The navy and the raiders, at war with each other, and a shipper at
; peace with everyone.
export MakeFactions
LoadString 0
LoadZero
LoadImmediate16I 1
call qFaction.Create 3
LoadString 1
LoadZero
LoadImmediate16I 2
call qFaction.Create 3
Load 0
Load 1
LoadImmediate32U -1.0
call qFaction.SetFeeling 3
Pop
Load 1
Load 0
LoadImmediate32U -1.0
call qFaction.SetFeeling 3
Pop
LoadString 2
LoadZero
LoadImmediate16I 3
call qFaction.Create 3
Return

; The cargo types, with the units the player starts with, their categories
; and supersets, the rounds the loadout weighs (every fittable system and
; the presets' magazines) and what the navy and the raiders offer in trade.
export MakeCargo
; The rounds first: a system that holds rounds is registered with the
; cargo type its rounds are at the time.
LoadImmediate16I 343
LoadString 98
LoadImmediate16I 2
LoadImmediate16I 0
LoadImmediate16I 0
LoadString 99
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 400
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 344
LoadString 100
LoadImmediate16I 40
LoadImmediate16I 0
LoadImmediate16I 0
LoadString 101
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 8
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 10
LoadString 3
LoadImmediate16I 12
LoadImmediate16I 2
LoadImmediate16I 0
LoadString 4
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 30
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 11
LoadString 5
LoadImmediate16I 8
LoadImmediate16I 0
LoadImmediate16I 0
LoadString 4
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 12
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 12
LoadString 6
LoadImmediate16I 40
LoadImmediate16I 5
LoadImmediate16I 0
LoadString 4
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 6
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 234
LoadString 7
LoadImmediate16I 900
LoadImmediate16I 150
LoadImmediate16I 0
LoadString 8
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 474
LoadString 9
LoadImmediate16I 2500
LoadImmediate16I 400
LoadImmediate16I 0
LoadString 4
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 475
LoadString 10
LoadImmediate16I 1800
LoadImmediate16I 300
LoadImmediate16I 600
LoadString 4
LoadImmediate8I 0
LoadImmediate8I 0
LoadImmediate16I 0
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 555
LoadString 11
LoadImmediate16I 700
LoadImmediate16I 120
LoadImmediate16I 0
LoadString 4
LoadImmediate8I 1
LoadImmediate8I 0
LoadImmediate16I 0
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 300
LoadString 12
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 13
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 301
LoadString 14
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 15
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 302
LoadString 16
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 17
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 303
LoadString 18
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 19
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 304
LoadString 20
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 21
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 305
LoadString 22
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 23
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 306
LoadString 24
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 25
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 307
LoadString 26
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 27
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 308
LoadString 28
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 29
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 309
LoadString 30
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 31
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 310
LoadString 32
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 33
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 311
LoadString 34
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 35
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 312
LoadString 36
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 37
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 313
LoadString 38
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 39
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 314
LoadString 40
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 41
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 315
LoadString 42
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 43
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 316
LoadString 44
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 45
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 2
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 317
LoadString 46
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 47
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 318
LoadString 48
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 49
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 319
LoadString 50
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 51
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 320
LoadString 52
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 53
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 321
LoadString 54
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 55
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 2
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 322
LoadString 56
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 57
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 323
LoadString 58
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 59
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 324
LoadString 60
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 61
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 325
LoadString 62
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 63
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 326
LoadString 64
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 65
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 327
LoadString 66
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 67
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 328
LoadString 68
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 69
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 329
LoadString 70
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 71
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 330
LoadString 72
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 73
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 331
LoadString 74
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 75
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 332
LoadString 76
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 77
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 333
LoadString 78
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 79
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 334
LoadString 80
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 81
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 335
LoadString 82
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 83
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 336
LoadString 84
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 85
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 337
LoadString 86
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 87
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 338
LoadString 88
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 89
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 339
LoadString 90
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 91
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 340
LoadString 92
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 93
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 341
LoadString 94
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 95
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 342
LoadString 96
LoadImmediate16I 300
LoadImmediate16I 50
LoadImmediate16I 0
LoadString 97
LoadImmediate8I 1
LoadImmediate8I 1
LoadImmediate16I 1
InternalCall 0 Cargo 9
Pop
LoadImmediate16I 0
LoadString 102
LoadString 4
LoadImmediate16I 10
LoadImmediate16I 12
call qInventory.CreateCargoCategory 5
Pop
LoadImmediate16I 1
LoadString 103
LoadString 4
LoadImmediate16I 474
LoadImmediate16I 475
call qInventory.CreateCargoCategory 5
Pop
LoadImmediate16I 2
LoadString 104
LoadString 4
LoadImmediate16I 555
LoadImmediate16I 555
call qInventory.CreateCargoCategory 5
Pop
LoadImmediate16I 3
LoadString 105
LoadString 4
LoadImmediate16I 300
LoadImmediate16I 344
call qInventory.CreateCargoCategory 5
Pop
LoadImmediate16I 0
LoadString 106
LoadString 4
LoadImmediate16I 0
LoadImmediate16I 0
call qInventory.CreateCargoSuperSet 5
Pop
LoadImmediate16I 1
LoadString 107
LoadString 4
LoadImmediate16I 1
LoadImmediate16I 3
call qInventory.CreateCargoSuperSet 5
Pop
LoadString 108
call qLoadout.RegisterAmmoType 1
Pop
LoadString 109
call qLoadout.RegisterAmmoType 1
Pop
LoadString 110
call qLoadout.RegisterAmmoType 1
Pop
LoadString 111
call qLoadout.RegisterAmmoType 1
Pop
LoadString 112
call qLoadout.RegisterAmmoType 1
Pop
LoadString 113
call qLoadout.RegisterAmmoType 1
Pop
LoadString 114
call qLoadout.RegisterAmmoType 1
Pop
LoadString 0
call qFaction.Find 1
LoadImmediate16I 1
LoadImmediate16I 555
LoadImmediate16I 20
LoadImmediate16I 0
LoadImmediate16I 2
call qTrade.CreateTradeForCargoCategory 6
call qTrade.OfferTrade 1
Pop
LoadString 1
call qFaction.Find 1
LoadImmediate16I 1
LoadImmediate16I 475
LoadImmediate16I 5
LoadImmediate16I 12
LoadImmediate16I 0
call qTrade.CreateTradeForCargoType 6
call qTrade.OfferTrade 1
Pop
LoadZero
Return

; One cargo type: its number, name key, value, recycle and manufacture
; values (0: it cannot be), ship-system template, whether the player fits
; it and whether its rounds are weighed, and the units held.
Cargo:
Load 0
Load 1
LoadOne
Load 2
Load 4
LoadZero
NotEqual
Load 4
Load 3
LoadZero
NotEqual
Load 3
Load 5
LoadString 4
Load 6
call qCargo.Create 11
Pop
Load 0
Load 8
call qInventory.AddWithoutMarkingNew 2
Pop
Load 7
GoFalse cargo_made
Load 5
call qLoadout.RegisterAmmoType 1
Pop
cargo_made:
LoadZero
Return

; The player's ship docked at the post and launched.
export LaunchPlayerShip
InternalCall 0 MakePlayerShip 0
Copy
LoadString 116
call qMapEntity.FindByName 1
call qSim.Dock 2
Pop
Copy
call qShip.UndockSelf 1
Pop
Return

; The player's ship, outside any world: the fast attack ship, owned and
; fitted from the standard preset out of the inventory.
export MakePlayerShip
call qInventory.AddFastAttackShip 0
Pop
LoadImmediate8I 2
call qLoadout.SetShip 1
Pop
LoadOne
call qLoadout.CalculateLoadout 1
Pop
LoadString 115
call qShip.CreatePlayerShip 1
Return

; The act's objectives and caption and the opening e-mails: the berth's
; urgent welcome and the navy's patrol orders.
export GiveStory
LoadString 117
call qObjectives.Add 1
Pop
LoadString 118
call qObjectives.Add 1
Pop
LoadString 119
; Five seconds: the float's bits.
LoadImmediate32U 0x40A00000
call qDirector.SetCaption 2
Pop
LoadString 120
LoadString 121
LoadString 122
LoadOne
call qEmail.SendEmail 4
Pop
LoadString 123
LoadString 124
LoadString 125
LoadZero
call qEmail.SendEmail 4
Pop
LoadZero
Return

; Each arrival in a system, once the act has given its patrol orders (a game
; without the act has none, and the hook leaves it alone): the story's next
; step, if this is the system it leads to.
export SystemEnter
LoadString 125
call qEmail.Received 1
GoFalse story_not_begun
InternalCall 0 ReachLumen 0
Pop
InternalCall 0 ReachHobbsWorld 0
Pop
story_not_begun:
Return

; Lumen reached: that objective is met, and the navy's new orders send the
; player on to hobbs_world, back through kestrel and its Hobbs Gate. The
; orders, kept in the store, mark the step taken.
export ReachLumen
LoadString 148
call qMapEntity.FindByName 1
GoFalse lumen_done
LoadString 146
call qEmail.Received 1
GoTrue lumen_done
LoadString 117
LoadOne
call qObjectives.SetState 2
Pop
LoadString 150
call qObjectives.Add 1
Pop
LoadString 147
LoadString 124
LoadString 146
LoadZero
call qEmail.SendEmail 4
Pop
lumen_done:
LoadZero
Return

; Hobbs World reached on the navy's orders: the last objective is met, the
; system's name shown and the port's welcome, which marks the step taken,
; sent.
export ReachHobbsWorld
LoadString 149
call qMapEntity.FindByName 1
GoFalse hobbs_done
LoadString 146
call qEmail.Received 1
GoFalse hobbs_done
LoadString 151
call qEmail.Received 1
GoTrue hobbs_done
LoadString 150
LoadOne
call qObjectives.SetState 2
Pop
LoadString 154
; Five seconds: the float's bits.
LoadImmediate32U 0x40A00000
call qDirector.SetCaption 2
Pop
LoadString 152
LoadString 153
LoadString 151
LoadZero
call qEmail.SendEmail 4
Pop
hobbs_done:
LoadZero
Return

; The ships about the post, all but the drone and the pod flown by an AI
; pilot, arriving by capsule jump at the post, a random part of the way out
; to its place beside it (375 m is the jump's farthest lateral offset);
; then their orders: the navy's lead approaches the post with its wings in
; formation, one raider approaches it too, one attacks the player's ship and
; one escorts the drone. The gunnery target is given none. The ships are
; the function's locals, in the order they are made.
export PlaceShips
LoadString 126
LoadString 127
LoadString 1
call qFaction.Find 1
LoadImmediate32U 0.0
LoadImmediate32U -0.8
LoadZero
InternalCall 0 Arrive 6
LoadString 128
LoadString 129
LoadZero
LoadImmediate32U 0.0
LoadImmediate32U -0.8
LoadOne
InternalCall 0 Arrive 6
LoadString 126
LoadString 130
LoadString 0
call qFaction.Find 1
LoadImmediate32U -16.0
LoadImmediate32U 2.6666666666666665
LoadOne
InternalCall 0 Arrive 6
LoadString 126
LoadString 131
LoadString 0
call qFaction.Find 1
LoadImmediate32U -17.066666666666666
LoadImmediate32U 2.6666666666666665
LoadOne
InternalCall 0 Arrive 6
LoadString 126
LoadString 132
LoadString 0
call qFaction.Find 1
LoadImmediate32U -14.933333333333334
LoadImmediate32U 2.6666666666666665
LoadOne
InternalCall 0 Arrive 6
LoadString 126
LoadString 133
LoadString 1
call qFaction.Find 1
LoadImmediate32U 13.333333333333334
LoadImmediate32U 5.333333333333333
LoadOne
InternalCall 0 Arrive 6
LoadString 126
LoadString 134
LoadString 1
call qFaction.Find 1
LoadImmediate32U -0.8
LoadImmediate32U -0.8
LoadOne
InternalCall 0 Arrive 6
LoadString 126
LoadString 135
LoadString 1
call qFaction.Find 1
LoadImmediate32U 0.8
LoadImmediate32U -0.8
LoadOne
InternalCall 0 Arrive 6
LoadString 136
LoadString 137
LoadString 2
call qFaction.Find 1
LoadImmediate32U 1.3333333333333333
LoadImmediate32U -0.8
LoadZero
InternalCall 0 Arrive 6
Load 2
LoadString 116
call qMapEntity.FindByName 1
call qAI.GiveApproachOrder 2
Pop
Load 5
LoadString 116
call qMapEntity.FindByName 1
call qAI.GiveApproachOrder 2
Pop
Load 3
Load 2
LoadImmediate32U -150.0
LoadImmediate32U 0.0
LoadImmediate32U -150.0
call qAI.GiveFormateOrder 5
Pop
Load 4
Load 2
LoadImmediate32U 150.0
LoadImmediate32U 0.0
LoadImmediate32U -150.0
call qAI.GiveFormateOrder 5
Pop
Load 6
call qShip.FindPlayerShip 0
call qAI.GiveAttackOrder 2
Pop
Load 7
Load 0
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 0.0
LoadImmediate32U 6000.0
call qAI.GiveEscortOrder 6
Pop
Return

; A ship of the template and name, of the faction of the handle (0: the
; default one), under an AI pilot when it is flown, jumping in beside the
; post, at the lateral offset times the jump's random distance, at the
; speed capsule space gives its size (0): the exit disc sweeps one ship's
; length, which a ship coming out at a walking pace would take most of a
; minute to clear, adrift, beyond collision and its pilot's reach.
export Arrive
Load 0
Load 1
call qShip.Create 2
Load 5
GoFalse arrive_unflown
Copy
call qShip.InstallAIPilot 1
Pop
arrive_unflown:
Copy
Load 2
call qSim.SetFaction 2
Pop
Copy
LoadString 116
call qMapEntity.FindByName 1
Load 3
Load 4
LoadImmediate32U 0.0
call qSim.CapsuleJumpCustom 5
Pop
Return

; A freighter (the drone's hull with a hatch, so that it can dock) docked
; at the post is told to escort the player, and the post is armed.
export ArmThePost
LoadString 138
LoadString 139
call qShip.Create 2
Copy
call qShip.InstallAIPilot 1
Pop
Copy
LoadString 116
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
LoadString 116
call qMapEntity.FindByName 1
LoadOne
call qHabitat.SetArmed 2
Return


; The first visit to the base brings the cargo exchange's offer by e-mail
; and, with it, the exchange's trade: ten units of water for five of ore, three
; times over. Both cargo types are made first unless the inventory has them.
; The e-mail kept in the store, in a saved game too, marks the offer made.
export BaseMain
InternalCall 0 BaseEntryMovie 0
Pop
LoadString 140
call qEmail.Received 1
GoTrue made
LoadString 141
LoadString 142
LoadString 140
LoadZero
call qEmail.SendEmail 4
Pop
; Ore: type 10, known, worth 12, recycled for 2, not made.
LoadImmediate16I 10
LoadString 3
LoadOne
LoadImmediate16I 12
LoadZero
LoadZero
LoadOne
LoadImmediate16I 2
LoadString 4
LoadString 4
LoadOne
call qCargo.Create 11
Pop
; Water: type 11, known, worth 8, neither recycled nor made.
LoadImmediate16I 11
LoadString 5
LoadOne
LoadImmediate16I 8
LoadZero
LoadZero
LoadZero
LoadZero
LoadString 4
LoadString 4
LoadOne
call qCargo.Create 11
Pop
; The exchange trades under an allegiance of its own (0 is the neutral one's).
LoadString 143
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

; The story opens on the player's ship leaving the station: the prelude, over the
; flight as the act first sets it up. Seeing it earns it, and a flight the
; act sets up later does not show it again.
export Prelude
LoadZero
call qGame.GotEarnedMovie 1
GoTrue prelude_seen
LoadString 144
call qGame.PlayMovie 1
Pop
prelude_seen:
LoadZero
Return

; Back at the base once it is found (its discovery's movie plays on the
; first visit), the player sees it lit from within: the base entry's movie,
; earned by being seen, so shown once.
export BaseEntryMovie
LoadOne
call qGame.GotEarnedMovie 1
GoFalse no_entry_movie
LoadImmediate16I 2
call qGame.GotEarnedMovie 1
GoTrue no_entry_movie
LoadString 145
call qGame.PlayMovie 1
Pop
no_entry_movie:
LoadZero
Return
