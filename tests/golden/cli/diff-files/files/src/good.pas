  PROGRAM Demo;
  VAR i: Integer;
  BEGIN
      { brace comment }
    -- dash comment
    <* angle comment *>
    i := 1;
    IF i > 0 THEN
      BEGIN
        WriteLn(i);
      END;
  END.
