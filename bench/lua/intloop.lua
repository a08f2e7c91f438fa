-- The sum of n % 7 over n down to 1, as the Quill integer loop computes it.
local harness = dofile((arg[0]:match("^(.*/)") or "") .. "harness.lua")

local function loop(n)
  local sum = 0
  while n > 0 do
    sum = sum + n % 7
    n = n - 1
  end
  return sum
end

harness.time_loop("intloop", loop, "%d")
