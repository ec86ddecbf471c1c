  PROGRAM Demo;
  VAR i: integer;
  BEGIN
    IF i > 0 THEN
      writeln(i);
  END.
