-- fib(n), twice recursive, as the Quill recursive call computes it.
local harness = dofile((arg[0]:match("^(.*/)") or "") .. "harness.lua")

local function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end

harness.time("fib", fib, 20, function(n)
  return string.format("fib(%d)", n)
end, "%d")
