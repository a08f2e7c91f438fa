; The sample universe's scripts, one package found by its lower-case name.
package qruskscript

; The hooks of "ini:/scripts": the systems the player enters and leaves
; are counted in the script globals "g_systems_entered" and
; "g_systems_left", which only natives reach; the sessions, new games,
; flights, flights set up and base visits begun and ended likewise. The
; base's arrival also lights it and sets the shady bar's base button at the
; foot of the left bar, 80 pixels up.
export SystemEnter
call qsystemhooks.EnteredSystem 0
Pop
Return

export SystemExit
call qsystemhooks.LeftSystem 0
Pop
Return

export SessionEnter
call qsystemhooks.EnteredSession 0
Pop
Return

export SessionExit
call qsystemhooks.LeftSession 0
Pop
Return

export GameEnter
call qsystemhooks.EnteredGame 0
Pop
Return

export SpaceEnter
call qsystemhooks.EnteredSpace 0
Pop
Return

export SpaceFinalSetup
call qsystemhooks.SetUpSpace 0
Pop
Return

export SpaceExit
call qsystemhooks.LeftSpace 0
Pop
Return

export BaseEnter
call qsystemhooks.EnteredBase 0
Pop
call qsystemhooks.LightBase 0
Pop
LoadZero
LoadImmediate16I 80
call qsystemhooks.PlaceBaseButton 2
Pop
Return

export BaseExit
call qsystemhooks.LeftBase 0
Pop
call qsystemhooks.OpenDioramas 0
Pop
Return

; A cargo pod cycled as a sub-target passes its object id. Tagging it needs
; the sim natives, which this universe does not have: the pod's call succeeds
; and changes nothing.
export PodTagToggle
Return
