program flat;
begin
if a then
x := 1;
end.
