program demo;
const
max = 10;
type
pair = record
a, b: integer;
end;
var
i: integer;
procedure show(x: integer;
y: integer);
var
k: integer;
begin
if x > y then
begin
k := x;
writeln(k);
end
else
writeln(y);
end;
begin
i := 0;
repeat
i := i + 1;
case i of
1: show(i, 0);
2: begin
show(0, i);
end;
end;
until i > max;
while i > 0 do
i := i - 1;
end.
