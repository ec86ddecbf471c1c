program Long;
var
  i: Integer;
  j: Integer;
  k: Integer;
begin
i := 1;
  j := 2;
  k := 3;
  i := i + j;
  j := j + k;
  k := k + i;
  i := i * 2;
  j := j * 2;
  k := k * 2;
  if i > j then
  writeln(i);
end.
