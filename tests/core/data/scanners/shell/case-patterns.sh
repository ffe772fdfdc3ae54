case "$1" in
  start|begin) run ;;
  (stop) halt; exit 0 ;;
  *.txt | [a-z]*) echo "text $(basename "$1")" ;&
  @(a|b)) ;;&
  *)
    echo "$(case $2 in x) echo x;; *) echo y;; esac)"
    ;;
esac
out=$(case a in a) echo in;; esac)
for x do echo $x; done; select o in a b; do break; done
