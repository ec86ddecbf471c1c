program big;
var
   i, n: integer;
begin
   n := 0;
   for i := 1 to 10 do
   begin
      if odd(i) then
         n := n + i
      else
         n := n - 1;
      while n > 100 do
         n := n div 2;
   end;
   repeat
      n := n - 1;
   until n < 0;
end.
