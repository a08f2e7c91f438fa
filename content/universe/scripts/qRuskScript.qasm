; The sample universe's scripts, one package found by its lower-case name.
package qruskscript

; The "System" hooks of "ini:/scripts": the systems the player enters and
; leaves are counted in the script globals "g_systems_entered" and
; "g_systems_left", which only natives reach.
export SystemEnter
call qsystemhooks.EnteredSystem 0
Pop
Return

export SystemExit
call qsystemhooks.LeftSystem 0
Pop
Return

; A cargo pod cycled as a sub-target passes its object id. Tagging it needs
; the sim natives, which this universe does not have: the pod's call succeeds
; and changes nothing.
export PodTagToggle
Return
