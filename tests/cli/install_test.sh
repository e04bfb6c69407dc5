#!/usr/bin/env bash
# cmake --install as a user runs it: the tool, its man page and the sample
# meshes under a fresh prefix, the installed tool working from there, the
# man page saying what the tool's help says and naming the folder the
# examples were installed into, where the help's examples run as they stand;
# and, staged under DESTDIR as a packager installs, a page that names the
# prefix, not the staging folder.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d)
stage=$(mktemp -d)
trap 'rm -rf "$prefix" "$stage"' EXIT
roff() { printf '%s' "${1//-/\\-}"; }  # roff writes a minus as \-

cmake --install "$build" --prefix "$prefix" >/dev/null
tool="$prefix/bin/quorvane"
page="$prefix/share/man/man1/quorvane.1"
examples="$prefix/share/doc/quorvane/examples"
[ -x "$tool" ] || fail "no $tool"
[ -f "$page" ] || fail "no $page"
[ -d "$examples" ] || fail "no $examples"
diff -r "$source/examples" "$examples" >&2 || fail "$examples is not the sources' examples/"
"$tool" --version | grep -q '^quorvane [0-9]' || fail "the installed tool does not run"
(cd "$prefix" && "$tool" demo -o demo.obj -q) || fail "the installed tool's demo failed"
[ -s "$prefix/demo.obj" ] || fail "the installed demo wrote nothing"
grep -q '^\.TH QUORVANE 1' "$page" || fail "the man page has no title"
# Every option of the help is in the page.
for option in $("$tool" help | grep -oE -- '--[a-z-]+' | sort -u); do
  grep -qF -- "$(roff "$option")" "$page" || fail "the man page lacks $option"
done

# The page's examples name the installed folder; the help's run in a copy of it.
grep -qF -- "$(roff "$examples;")" "$page" || fail "the man page does not name $examples"
grep -qF -- "$(roff "cp -R $examples examples")" "$page" || fail "the man page does not say to copy $examples"
work="$prefix/work"
mkdir "$work"
cp -R "$examples" "$work/examples"
ran=0
while IFS= read -r example; do
  (cd "$work/examples" && PATH="$prefix/bin:$PATH" bash -c "$example" >/dev/null 2>&1) ||
    fail "\"$example\" failed in a copy of $examples"
  ran=$((ran + 1))
done < <("$tool" help | sed -n '/^Examples:$/,$p' | sed -n 's/^  \(quorvane .*\)$/\1/p')
[ $ran -gt 0 ] || fail "the help shows no example"

# Staged as a packager installs: the files under DESTDIR, the page naming the prefix alone.
DESTDIR="$stage" cmake --install "$build" --prefix /opt/quorvane >/dev/null
staged_page="$stage/opt/quorvane/share/man/man1/quorvane.1"
[ -f "$stage/opt/quorvane/share/doc/quorvane/examples/fg.obj" ] || fail "no examples under DESTDIR"
grep -qF -- "$(roff "/opt/quorvane/share/doc/quorvane/examples;")" "$staged_page" ||
  fail "the staged man page does not name /opt/quorvane/share/doc/quorvane/examples"
if grep -qF -- "$(roff "$stage")" "$staged_page"; then fail "the staged man page names the staging folder"; fi
echo "installed quorvane, quorvane.1 and the examples under a fresh prefix; the page holds every option of the" \
     "help and names the examples' folder, where the help's $ran examples run; a DESTDIR install names the prefix"
