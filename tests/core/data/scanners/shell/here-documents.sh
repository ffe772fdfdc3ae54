cat <<EOF
Hi $USER, today is $(date +%A) and \$HOME is "$HOME" `whoami`
EOF
cat <<'EOF' > out
No $expansion here, nor $(this)
EOF
cat << "END"; echo after
$still literal
END
	cat <<-	EOF
	Tabs go, $name stays
	EOF
cat <<A <<\B | sort
first $one
A
second $two
B
text=$(cat <<EOF
inside $(echo "a substitution")
 EOF
EOF
)
echo done
