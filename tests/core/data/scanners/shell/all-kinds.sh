#!/bin/bash
# Every kind: a comment, keywords, words, assignments, strings, escapes.
name="world" count+=1 arr[2]=x
if [[ -n $name && $# -gt 0 ]]; then echo "hi ${name:-you}" 'as is' $'tab\there' a\ b; fi
today=$(date +%F) old=`uname -r` n=$(( count * 0x1F + 16#ff ))
for f in *.txt; do wc -l "$f" 2>&1 >>log.txt < /dev/null; done | sort || true &
cat <<EOF
Dear $name, it is $(date).
EOF
