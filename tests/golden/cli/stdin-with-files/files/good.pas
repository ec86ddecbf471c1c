  program p;
  begin
    x;
  end.
