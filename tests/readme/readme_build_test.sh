#!/usr/bin/env bash
# The README's build and install lines as they stand, on a copy of the
# sources, where GoogleTest and Google Benchmark are not to be found (as on a
# machine with only what script/demo installs): they configure, build the
# tool and its man page, and install them with the examples, as root and
# under ~/.local.
#   readme_build_test.sh SOURCE_FOLDER
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/home" "$work/root"
tar -C "$source" --exclude='./build' --exclude='./build-*' --exclude='./.git' -cf - . | tar -C "$work/src" -xf -

# The block after "Build it and put it on the path".
lines=$(awk '/Build it$/ || /put it on the path/ { found = 1 } found && /^```/ { if (inside) exit; inside = 1; next }
             inside { print }' "$source/README.md")
[ -n "$lines" ] || fail "no build lines in the README"
grep -q sudo <<<"$lines" && fail "the build lines need sudo, which a root shell may not have"

# find_package() finds neither package, as where they are not installed.
cat > "$work/no-test-packages.cmake" <<'CMAKE'
set(CMAKE_DISABLE_FIND_PACKAGE_GTest ON)
set(CMAKE_DISABLE_FIND_PACKAGE_benchmark ON)
CMAKE
while IFS= read -r line; do
  [ -n "$line" ] || continue
  echo "+ $line"
  # "as root" lands under DESTDIR, not in this machine's /usr/local; ~ is a fresh home.
  destdir=""
  [[ "$line" == *"cmake --install"* && "$line" != *--prefix* ]] && destdir="$work/root"
  (cd "$work/src" && CMAKE_TOOLCHAIN_FILE="$work/no-test-packages.cmake" DESTDIR="$destdir" HOME="$work/home" \
     bash -c "$line") > "$work/log" 2>&1 || { cat "$work/log"; fail "\"$line\" failed"; }
  grep -E 'left out' "$work/log" || true
done <<<"$lines"

for prefix in "$work/root/usr/local" "$work/home/.local"; do
  [ -x "$prefix/bin/quorvane" ] || fail "nothing installed in $prefix"
  [ -f "$prefix/share/man/man1/quorvane.1" ] || fail "no man page in $prefix"
  [ -f "$prefix/share/doc/quorvane/examples/fg.obj" ] || fail "no examples in $prefix/share/doc/quorvane"
  "$prefix/bin/quorvane" --version | grep -q '^quorvane ' || fail "the tool in $prefix does not run"
done
echo "the README's build lines built and installed quorvane without GoogleTest and Google Benchmark"
