; The sample multiplayer package's scripts, one package found by its
; lower-case name, "sample", the name the package description gives.
package sample

; A power-up's apply and reset scripts pass the power-up's object id and the
; receiving ship's. The sample's power-up only counts what it did, in the
; script globals "g_powerups_applied" and "g_powerups_reset", which only
; natives reach.
export PowerUpApply
call qpoweruphooks.Applied 0
Pop
Return

export PowerUpReset
call qpoweruphooks.Reset 0
Pop
Return
