-- A loop calling a C function once a pass, as the Quill native-call loop
-- does: x = f(n) over n down to 1, where f gives its argument back; math.abs
-- stands in for the native as a C function taking and returning a number.
local abs = math.abs
local function loop(n)
  local x = 0
  while n > 0 do
    x = abs(n)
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
print(string.format("nativecall: %d passes in %.3f us, result %d", passes, seconds * 1e6, result))
