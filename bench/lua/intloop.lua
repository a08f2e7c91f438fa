-- The sum of n % 7 over n down to 1, as the Quill integer loop computes it.
local function loop(n)
  local sum = 0
  while n > 0 do
    sum = sum + n % 7
    n = n - 1
  end
  return sum
end

local passes = tonumber(arg[1]) or 100000
local runs = tonumber(arg[2]) or 200
local result
local start = os.clock()
for _ = 1, runs do
  result = loop(passes)
end
local seconds = (os.clock() - start) / runs
print(string.format("intloop: %d passes in %.3f us, result %d", passes, seconds * 1e6, result))
