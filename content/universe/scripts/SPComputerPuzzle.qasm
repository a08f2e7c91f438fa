; The base computer's puzzle, found by the package's lower-case name: its
; screen calls Main to build its windows.
package spcomputerpuzzle
string "Computer puzzle"
string "Back"
string ""
string "SPComputerPuzzle.Back"

export Main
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
 Return

export Back
 call qWindowKit.RemoveLastOverlay 0
 Pop
 Return
