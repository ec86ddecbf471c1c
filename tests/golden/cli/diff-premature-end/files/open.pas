  program p;
  begin
      { never closed
