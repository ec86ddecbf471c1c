  program DEMO;
  var I: INTEGER;
  begin
    if I > 0 then
      WRITELN(I);
  end.
