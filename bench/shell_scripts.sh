#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by bench/shell.sh and bench/shell_agreement.sh: shell_scripts prints,
# one a line and sorted, the real shell scripts of this system that bash's own
# syntax check (bash -n) accepts: the packages' maintainer scripts, the
# programs in /usr/bin, /usr/sbin and git's, the init scripts and the
# documentation's examples whose #! line runs sh, bash or dash (or *.sh files
# there), up to 2 MB each.
shell_scripts() {
  local file first
  {
    ls /var/lib/dpkg/info/*.{postinst,preinst,postrm,prerm,config} 2>/dev/null
    find /usr/bin /usr/sbin /usr/lib/git-core /etc/init.d /usr/share/doc -maxdepth 3 -type f -size -2M 2>/dev/null
  } | sort -u | while IFS= read -r file; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    case "$file" in *.dpkg-new | *.dpkg-old | *.dpkg-dist | *.dpkg-tmp) continue ;; esac
    first=$(head -c 200 "$file" 2>/dev/null | head -n 1 | tr -d '\0')
    case "$first" in
      '#!'*) grep -qE '^#! ?(/usr)?/bin/(env +(-S +)?)?(ba|da)?sh( |$)' <<<"$first" || continue ;;
      *) case "$file" in *.sh | /var/lib/dpkg/info/*) ;; *) continue ;; esac ;;
    esac
    bash -n "$file" 2>/dev/null && echo "$file"
  done
}
