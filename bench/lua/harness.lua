-- The timing the Lua versions of the interpreter benchmarks share: f(n) run
-- `runs` times (n and runs from the command line, else the defaults), and the
-- mean time of one run printed as "<name>: <work> in <t> us, result <r>".
local harness = {}

-- work(n) describes what one run does; result_format prints its result.
function harness.time(name, f, default_n, work, result_format)
  local n = tonumber(arg[1]) or default_n
  local runs = tonumber(arg[2]) or 200
  local result
  local start = os.clock()
  for _ = 1, runs do
    result = f(n)
  end
  local seconds = (os.clock() - start) / runs
  print(string.format("%s: %s in %.3f us, result " .. result_format, name, work(n), seconds * 1e6, result))
end

-- A loop of n passes, 100,000 unless the command line says otherwise.
function harness.time_loop(name, loop, result_format)
  harness.time(name, loop, 100000, function(n)
    return string.format("%d passes", n)
  end, result_format)
end

return harness
