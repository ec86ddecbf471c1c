program Demo;
var i: integer;
begin
if i > 0 then
writeln(i);
end.
