{ Prints a count }
program Count;
var
  i: Integer;
begin
  for i := 1 to 3 do
    WriteLn('step ', i);
  if i > 2 then
    WriteLn('done');
end.
