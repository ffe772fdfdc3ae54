msg="first line
  $second line \
third" tail
quote='one
two' more
ansi=$'a\n
b\x41\'' end
echo "open $(
echo nested
) close"
echo long \
  --option value
