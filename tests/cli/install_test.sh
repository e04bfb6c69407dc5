#!/usr/bin/env bash
# cmake --install as a user runs it: the tool and its man page under a fresh
# prefix, the installed tool working from there, and the man page saying
# what the tool's help says.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
tool="$prefix/bin/quorvane"
page="$prefix/share/man/man1/quorvane.1"
[ -x "$tool" ] || fail "no $tool"
[ -f "$page" ] || fail "no $page"
"$tool" --version | grep -q '^quorvane [0-9]' || fail "the installed tool does not run"
(cd "$prefix" && "$tool" demo -o demo.obj -q) || fail "the installed tool's demo failed"
[ -s "$prefix/demo.obj" ] || fail "the installed demo wrote nothing"
grep -q '^\.TH QUORVANE 1' "$page" || fail "the man page has no title"
# Every option of the help is in the page (roff writes a minus as \-).
for option in $("$tool" help | grep -oE -- '--[a-z-]+' | sort -u); do
  grep -qF -- "${option//-/\\-}" "$page" || fail "the man page lacks $option"
done
echo "installed quorvane and quorvane.1 under a fresh prefix; the page holds every option of the help"
