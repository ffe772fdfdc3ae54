>&2 echo "to stderr"; exec 3<> file 4>| lock
cmd &> all.log; cmd &>> all.log; grep x <<< "$text"
diff <(sort a) >(tee b) ; arr=(one "two" $three)
f() { local a=1 b; export PATH="$PATH:/x"; declare -a list=(x y); }
function g { [[ $1 =~ ^(a|b)+$ && $2 < z ]] && return 1; }
for ((i = 0; i < 10; i++)); do :; done
if ! time ls !(*.o); then echo no; elif true; then :; else { echo x; }; fi
while read -r line; do echo "$line"; done < input
until false; do break; done
echo if then fi done esac {a,b} x=y
x=(a b)
(( n ))
{ :; }
exit 3
