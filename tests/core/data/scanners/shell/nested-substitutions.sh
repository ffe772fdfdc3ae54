echo "a $(b "$(c)") ${d:-"e"}"
v=$(ls `dirname "$0"` | grep -v "$(echo '#')")
w="${x#*/} ${#x} ${!ref} ${arr[$i]} ${y//a/b} ${z:1:2} $# ${#}"
n=$(( (a + $(wc -l <f)) * 2 )); (( n++ ))
x=$(
  # a comment, then a word with a hash: a#b
  echo "inner
line" ${q:-'it''s'}
)
echo a#b ${#x} $#comment # a comment
echo "${L["$k"]}" ${a[$i]:-x} ${m[`x`]}
n=$(( a[i] + b[$j] * c )); s=${x:$((i + 1)):2}
