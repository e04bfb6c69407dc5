#!/usr/bin/env bash
# The README's examples as a user types them: every "$ " line of its
# ```console blocks runs, in a copy of examples/, with the built tool first
# on the path, and prints what the README shows beneath it (the time of a
# run aside).
#   readme_examples_test.sh TOOL_FOLDER SOURCE_FOLDER
set -euo pipefail
tools=$1
source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$source/examples/." "$work/"
masked() { sed -E 's/; [0-9]+\.[0-9]+ s \(the command [0-9]+\.[0-9]+ s\)$/; T s (the command T s)/'; }

# Each command with the lines the README shows beneath it.
commands=0
run() {
  local command=$1 expected=$2 shown
  shown=$(cd "$work" && PATH="$tools:$PATH" bash -c "$command" 2>&1) || fail "\"$command\" failed: $shown"
  [ "$(printf '%s' "$shown" | masked)" = "$(printf '%s' "$expected" | masked)" ] ||
    fail "\"$command\" printed:"$'\n'"$shown"$'\n'"where the README shows:"$'\n'"$expected"
  commands=$((commands + 1))
}
command="" expected="" inside=0
while IFS= read -r line; do
  if [ $inside = 0 ]; then
    [ "$line" = '```console' ] && inside=1
    continue
  fi
  if [ "$line" = '```' ] || [ "${line:0:2}" = '$ ' ]; then
    [ -n "$command" ] && run "$command" "$expected"
    command="" expected=""
    [ "$line" = '```' ] && { inside=0; continue; }
    command=${line:2}
  else
    expected+="${expected:+$'\n'}$line"
  fi
done < "$source/README.md"
[ $commands -gt 0 ] || fail "the README has no console example"
echo "the README's $commands example commands print what it shows"
