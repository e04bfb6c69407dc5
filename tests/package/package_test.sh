#!/usr/bin/env bash
# The archives script/package writes, as users unpack them: their file lists,
# one version everywhere (the archives' names, both version resources,
# `--version` of both tools, the man page, project() in CMakeLists.txt),
# stripped programs, the module's exports and imports and its results under
# wine, the packaged quorvane.exe giving the Linux tool's bytes on the
# packaged examples, and the Linux tool's `info` on its own examples.
#   package_test.sh DIST_DIR SOURCE_DIR NATIVE_BIN_DIR [WINDOWS_DIR]
# NATIVE_BIN_DIR holds the native quorvane.so and quorvane-host the module's
# results are compared with; WINDOWS_DIR the cross build's quorvane-host.exe.
# Without the archives the test is skipped, unless QUORVANE_REQUIRE_PACKAGES
# is set (script/test sets it). WINEPREFIX: a prepared prefix, else one of
# its own.
set -euo pipefail
dist=$(realpath "$1")
source=$(realpath "$2")
native=$(realpath "$3")
windows=${4:+$(realpath "$4")}
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in project() of $source/CMakeLists.txt"
name=quorvane-le-$version
zip=$dist/$name-windows-x64.zip
tarball=$dist/$name-linux-x64.tar.gz
if [ ! -f "$zip" ] || [ ! -f "$tarball" ]; then
  [ -z "${QUORVANE_REQUIRE_PACKAGES:-}" ] || fail "no $zip or $tarball (script/package writes them)"
  echo "no packages of version $version in $dist (script/package writes them); skipping"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file lists, exactly: what each archive holds and nothing else.
examples=$(cd "$source/examples" && ls | sed 's|^|examples/|')
listed() { cmake -E tar tf "$1" | grep -v /$ | sort; }  # folders aside
windows_files=$(printf '%s\n' LICENSE QUICKSTART.txt SHA256SUMS quorvane.exe quorvane.p "$examples" | sed "s|^|$name-windows-x64/|" | sort)
linux_files=$(printf '%s\n' LICENSE quorvane quorvane.1 "$examples" | sed "s|^|$name-linux-x64/|" | sort)
diff -u <(echo "$windows_files") <(listed "$zip") || fail "$zip holds other files than these"
diff -u <(echo "$linux_files") <(listed "$tarball") || fail "$tarball holds other files than these"
echo "the archives hold their files and no other: $(echo "$windows_files" | wc -l) and $(echo "$linux_files" | wc -l)"
(cd "$work" && cmake -E tar xf "$zip" && cmake -E tar xf "$tarball")
win=$work/$name-windows-x64
linux=$work/$name-linux-x64

(cd "$win" && sha256sum --quiet -c SHA256SUMS) || fail "the zip's SHA256SUMS does not match its files"
[ "$(wc -l < "$win/SHA256SUMS")" -eq "$(($(echo "$windows_files" | wc -l) - 1))" ] ||
  fail "the zip's SHA256SUMS does not list every other file"
if [ -f "$dist/SHA256SUMS" ]; then (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "dist/SHA256SUMS does not match"; fi
# The texts as in the sources, with CRLF in the zip.
for text in LICENSE QUICKSTART.txt; do
  cmp -s <(tr -d '\r' < "$win/$text") "$source/$text" || fail "the zip's $text is not the sources' $text"
  [ "$(grep -c $'\r$' "$win/$text")" -eq "$(wc -l < "$win/$text")" ] || fail "the zip's $text is not CRLF throughout"
done
cmp -s "$linux/LICENSE" "$source/LICENSE" || fail "the tarball's LICENSE is not the sources' LICENSE"

# Stripped: no debug sections, no symbol table.
for program in "$win/quorvane.p" "$win/quorvane.exe"; do
  sections=$(x86_64-w64-mingw32-objdump -h "$program" | awk '$2 ~ /^\.(z?debug|stab)/ {print $2}')
  [ -z "$sections" ] || fail "${program##*/} keeps debug sections: $sections"
  x86_64-w64-mingw32-objdump -t "$program" | grep -q '^\[ *[0-9]*\]' && fail "${program##*/} keeps its symbol table"
done
sections=$(readelf -S -W "$linux/quorvane" | awk '{for (i = 1; i <= NF; i++) if ($i ~ /^\.(debug|symtab)/) print $i}')
[ -z "$sections" ] || fail "the Linux tool keeps $sections"
[ -z "$windows" ] || echo "stripped: quorvane.p $(stat -c %s "$windows/quorvane.p") bytes built," \
  "$(stat -c %s "$win/quorvane.p") packaged; quorvane.exe $(stat -c %s "$windows/quorvane.exe") built," \
  "$(stat -c %s "$win/quorvane.exe") packaged"

# The version resource as windres reads it back: the project's version, in
# numbers and in words, with the product's name and the file's own.
check_resource() {
  local program=$1 rc numbers
  rc=$(x86_64-w64-mingw32-windres -i "$program" -O rc) || fail "windres cannot read ${program##*/}'s resources"
  numbers="$(tr . ' ' <<<"$version" | awk '{printf "%d, %d, %d, 0", $1, $2, $3}')"
  for line in "FILEVERSION $numbers" "PRODUCTVERSION $numbers" "VALUE \"FileVersion\", \"$version\"" \
              "VALUE \"ProductVersion\", \"$version\"" 'VALUE "ProductName", "Quorvane LE"' \
              "VALUE \"OriginalFilename\", \"${program##*/}\""; do
    grep -qF -- "$line" <<<"$rc" || fail "${program##*/}'s version resource lacks $line:"$'\n'"$rc"
  done
  grep -q 'VALUE "FileDescription", "Quorvane LE.' <<<"$rc" || fail "${program##*/} has no description:"$'\n'"$rc"
  echo "${program##*/}: $(grep -E 'FILEVERSION|"(FileDescription|ProductName|ProductVersion)"' <<<"$rc" | sed 's/^ *//' | paste -sd ';' -)"
}
check_resource "$win/quorvane.p"
check_resource "$win/quorvane.exe"

export WINEDEBUG=-all
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX=$work/prefix
  wineboot --init >/dev/null 2>&1 || fail "wineboot could not prepare $WINEPREFIX"
fi
[ "$("$linux/quorvane" --version)" = "quorvane $version" ] || fail "the Linux tool says $("$linux/quorvane" --version)"
[ "$(wine "$win/quorvane.exe" --version | tr -d '\r')" = "quorvane $version" ] || fail "quorvane.exe's --version differs"
grep -qx ".TH QUORVANE 1 \"\" \"quorvane $version\" \"User Commands\"" "$linux/quorvane.1" ||
  fail "the man page's title names another version: $(head -n 1 "$linux/quorvane.1")"
echo "version $version: the archives' names, both version resources, both tools' --version and the man page agree"

# The Linux tool reads every example mesh (fg.mtl is fg.obj's material library).
meshes=0
for example in "$linux"/examples/*; do
  [ "${example##*.}" != mtl ] || continue
  (cd "$linux" && ./quorvane info "examples/${example##*/}") > "$work/info.txt" 2>&1 ||
    fail "the tarball's tool cannot read examples/${example##*/}: $(cat "$work/info.txt")"
  meshes=$((meshes + 1))
done
echo "the tarball's quorvane runs info on its $meshes example meshes"

# The same jobs on the packaged examples: the same files, streams and
# statuses. Both name the files with "/", which Windows reads too, so that
# what info and the messages say of them is alike.
jobs=(
  "apply --fg examples/fg.obj --bg examples/bg.obj -o out.obj --png out.png"
  "apply examples/object.lwo -o out.lwo"
  "apply --fg examples/fg.obj --bg examples/object.lwo -o out.glb"
  "info examples/fg.obj examples/bg.obj examples/object.lwo"
)
masked() { tr -d '\r' | sed -E 's/; [0-9]+\.[0-9]+ s \(the command [0-9]+\.[0-9]+ s\)$/; T s (the command T s)/'; }
compared=0
for job in "${jobs[@]}"; do
  read -ra words <<<"$job"
  rm -f "$linux"/out.* "$win"/out.*
  (cd "$linux" && ./quorvane "${words[@]}" > "$work/linux.out" 2> "$work/linux.err") && linux_status=0 || linux_status=$?
  (cd "$win" && wine ./quorvane.exe "${words[@]}" > "$work/win.out" 2> "$work/win.err") && win_status=0 || win_status=$?
  [ "$linux_status" = "$win_status" ] || fail "\"$job\": status $linux_status on Linux, $win_status under wine"
  cmp -s "$work/linux.out" "$work/win.out" || fail "\"$job\": another standard output under wine"
  diff -u <(masked < "$work/linux.err") <(masked < "$work/win.err") || fail "\"$job\": other messages under wine"
  for output in "$linux"/out.*; do
    [ -e "$output" ] || continue
    cmp -s "$output" "$win/${output##*/}" || fail "\"$job\": ${output##*/} differs under wine"
    compared=$((compared + 1))
  done
done
[ "$compared" -ge 4 ] || fail "the jobs wrote $compared files to compare"
echo "the packaged quorvane.exe under wine gives the tarball's quorvane's bytes on the packaged examples" \
  "(${#jobs[@]} jobs, $compared files)"

# The packaged module, and the packaged tool, through the tests of the built ones.
[ -n "$windows" ] || { echo "no Windows build given (for quorvane-host.exe); the module's and tool's wine tests skipped"; exit 0; }
mkdir "$work/packaged"
cp "$win/quorvane.p" "$win/quorvane.exe" "$windows/quorvane-host.exe" "$work/packaged/"
"$source/tests/module/module_files_test.sh" "$native" "$work/packaged" > "$work/module.log" 2>&1 ||
  { cat "$work/module.log"; fail "the packaged quorvane.p fails the module's test"; }
tail -n 3 "$work/module.log"
"$source/tests/cli/windows_tool_test.sh" "$native/quorvane" "$work/packaged" > "$work/tool.log" 2>&1 ||
  { cat "$work/tool.log"; fail "the packaged quorvane.exe fails the Windows tool's test"; }
tail -n 1 "$work/tool.log"
