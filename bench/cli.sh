#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the command line's page variants and its many-files run (Release build,
# hyperfine), and prints what it measured:
#
#   bash bench/cli.sh
#
# 1. --fragment, --inline-styles and both against the default page, on the
#    largest corpus file.
# 2. 1,000 small generated files plus the corpus through one `varnel -d` call,
#    against a shell loop of single `varnel IN OUT` calls, and the -d call on
#    one core against all of them (taskset).
#
# Settings (environment): VARNEL_CORPUS_DIR (default ../shared/corpus),
# VARNEL_BENCH_RUNS (default 10; a third of them, at least 3, for the many-files runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
varnel_install_packages cmake ninja-build g++ libbenchmark-dev hyperfine util-linux valgrind

corpus=${VARNEL_CORPUS_DIR:-$root/../shared/corpus}
runs=${VARNEL_BENCH_RUNS:-10}
. "$root/bench/release_build.sh"
work="$build/bench-cli"
rm -rf "$work"
mkdir -p "$work/small" "$work/out" "$work/loop"

corpus_files=()
for file in "$corpus"/*; do
  case "$file" in *.md) continue ;; esac
  [ -f "$file" ] && corpus_files+=("$file")
done
largest=$(ls -S "${corpus_files[@]}" | head -n 1)

# The varnel runs see no display, so that the desktop clipboard is not tried.
timed() {
  local count=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY hyperfine --style basic --warmup 2 --runs "$count" "$@"
}

echo "== Page variants on $(basename "$largest") ($(stat -c %s "$largest") bytes)"
timed "$runs" -N --export-json "$work/variants.json" \
  -n default "$varnel $largest $work/out/default.html" \
  -n fragment "$varnel --fragment $largest $work/out/fragment.html" \
  -n inline-styles "$varnel --inline-styles $largest $work/out/inline.html" \
  -n both "$varnel --fragment --inline-styles $largest $work/out/both.html"
python3 - "$work/variants.json" "$work/out" <<'PY'
import json, os, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
pages = {"default": "default.html", "fragment": "fragment.html", "inline-styles": "inline.html", "both": "both.html"}
base = results["default"]
cpu = lambda r: r["user"] + r["system"]
for name, r in results.items():
    size = os.path.getsize(os.path.join(sys.argv[2], pages[name]))
    print(f"{name:14s} median {r['median'] * 1000:7.1f} ms ({100 * (r['median'] / base['median'] - 1):+6.1f} %), "
          f"CPU (user + system, mean) {cpu(r) * 1000:6.1f} ms ({100 * (cpu(r) / cpu(base) - 1):+6.1f} %), page {size} bytes")
PY

# Instruction counts, which a busy machine does not disturb.
echo "instructions (callgrind):"
for variant in "default:" "fragment:--fragment" "inline-styles:--inline-styles" "both:--fragment --inline-styles"; do
  # shellcheck disable=SC2086
  count=$(env -u DISPLAY -u WAYLAND_DISPLAY valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" \
    "$varnel" ${variant#*:} "$largest" "$work/out/counted.html" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  printf '  %-14s %14s\n' "${variant%%:*}" "$count"
done

echo "== 1,000 small files and the corpus"
for i in $(seq -w 1 1000); do
  "$build/bench/varnel_bench_input" "$work/small/page$i.html" $((1024 + 10#$i * 7)) >/dev/null
done
cp "${corpus_files[@]}" "$work/small/"
files=("$work/small"/*)
printf '%s\n' "${files[@]}" >"$work/list"
cat >"$work/loop.sh" <<LOOP
while IFS= read -r f; do
  n=\${f##*/}
  "$varnel" "\$f" "$work/loop/\${n%.*}.html" || exit 1
done < "$work/list"
LOOP
# The loop takes long: fewer runs here.
timed $((runs > 9 ? runs / 3 : 3)) --export-json "$work/many.json" \
  -n "one -d call, every core" "$varnel -d $work/out/many ${files[*]}" \
  -n "one -d call, one core" "taskset -c 0 $varnel -d $work/out/many ${files[*]}" \
  -n "shell loop of single calls" "bash $work/loop.sh"
diff -r "$work/out/many" "$work/loop" >/dev/null && echo "(the -d pages equal the single calls' pages)"
python3 - "$work/many.json" "$(nproc)" <<'PY'
import json, sys
results = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
every, one, loop = (results[k] for k in ("one -d call, every core", "one -d call, one core", "shell loop of single calls"))
print(f"-d on {sys.argv[2]} cores: {every:.2f} s; on one core: {one:.2f} s (speed-up {one / every:.2f}x); "
      f"shell loop: {loop:.2f} s ({loop / every:.1f}x the -d call)")
PY
