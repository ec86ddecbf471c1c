program small2;
begin
  while busy do
    wait;
end.
