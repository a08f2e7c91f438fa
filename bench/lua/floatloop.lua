-- x = x * 0.5 + n * 0.25 over n down to 1, as the Quill float loop computes
-- it (Lua's floats are doubles).
local harness = dofile((arg[0]:match("^(.*/)") or "") .. "harness.lua")

local function loop(n)
  local x = 0.0
  while n > 0 do
    x = x * 0.5 + n * 0.25
    n = n - 1
  end
  return x
end

harness.time_loop("floatloop", loop, "%g")
