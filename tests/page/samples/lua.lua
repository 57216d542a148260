-- Counts down
local function countdown(n)
  for i = n, 1, -1 do
    print("tick " .. i)
  end
  return true
end

if countdown(3) then
  print('done')
end
