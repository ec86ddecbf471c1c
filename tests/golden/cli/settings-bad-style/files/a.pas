program p;
end.
