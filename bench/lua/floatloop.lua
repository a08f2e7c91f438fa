-- x = x * 0.5 + n * 0.25 over n down to 1, as the Quill float loop computes
-- it (Lua's floats are doubles).
local function loop(n)
  local x = 0.0
  while n > 0 do
    x = x * 0.5 + n * 0.25
    n = n - 1
  end
  return x
end

local passes = tonumber(arg[1]) or 100000
local runs = tonumber(arg[2]) or 200
local result
local start = os.clock()
for _ = 1, runs do
  result = loop(passes)
end
local seconds = (os.clock() - start) / runs
print(string.format("floatloop: %d passes in %.3f us, result %g", passes, seconds * 1e6, result))
