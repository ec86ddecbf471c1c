program small1;
begin
  if ready then
    go;
end.
