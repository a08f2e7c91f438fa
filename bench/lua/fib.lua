-- fib(n), twice recursive, as the Quill recursive call computes it.
local function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end

local n = tonumber(arg[1]) or 20
local runs = tonumber(arg[2]) or 200
local result
local start = os.clock()
for _ = 1, runs do
  result = fib(n)
end
local seconds = (os.clock() - start) / runs
print(string.format("fib: fib(%d) in %.3f us, result %d", n, seconds * 1e6, result))
