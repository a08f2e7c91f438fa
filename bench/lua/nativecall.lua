-- A loop calling a C function once a pass, as the Quill native-call loop
-- does: x = f(n) over n down to 1, where f gives its argument back; math.abs
-- stands in for the native as a C function taking and returning a number.
local harness = dofile((arg[0]:match("^(.*/)") or "") .. "harness.lua")

local abs = math.abs
local function loop(n)
  local x = 0
  while n > 0 do
    x = abs(n)
    n = n - 1
  end
  return x
end

harness.time_loop("nativecall", loop, "%d")
