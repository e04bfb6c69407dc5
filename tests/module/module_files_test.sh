#!/usr/bin/env bash
# The module files as users get them: what they export and import, and, under
# wine, the Windows module giving the native module's results to the bit.
#   module_files_test.sh NATIVE_BIN_DIR [WINDOWS_DIR]
set -euo pipefail
native=$1
windows=${2:-}
fail() { echo "FAIL: $*" >&2; exit 1; }

exports=$(nm -D --defined-only "$native/quorvane.so" | awk '{print $3}')
[ "$exports" = "_mod_descrip" ] || fail "quorvane.so exports: $exports"
echo "quorvane.so exports _mod_descrip alone"

[ -n "$windows" ] || { echo "no Windows build given; skipping the Windows module"; exit 0; }
module="$windows/quorvane.p"
[ -f "$module" ] || fail "missing $module"
dump=$(x86_64-w64-mingw32-objdump -p "$module")
grep -q "file format pei-x86-64" <<<"$dump" || fail "$module is not a 64-bit Windows image"
names=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[/ {print $NF} on && /^$/ {on=0}' <<<"$dump")
[ "$names" = "_mod_descrip" ] || fail "quorvane.p exports: $names"
echo "quorvane.p exports _mod_descrip alone"
# Only DLLs every Windows has: no C++ runtime, no winpthread.
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|ntdll.dll|ucrtbase.dll|api-ms-win-*) ;;
    *) fail "quorvane.p imports $dll, which is not a Windows system DLL" ;;
  esac
done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")
echo "quorvane.p imports only Windows system DLLs: $(awk '/DLL Name:/ {printf "%s ", $3}' <<<"$dump")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# script/test's prefix when it gives one (the Windows tool's test shares it).
export WINEPREFIX="${WINEPREFIX:-$work/prefix}" WINEDEBUG=-all
wine "$windows/quorvane-host.exe" "$module" > "$work/windows.txt" 2> "$work/wine.err" || {
  cat "$work/wine.err" >&2; fail "quorvane-host.exe failed under wine"; }
"$native/quorvane-host" "$native/quorvane.so" > "$work/native.txt"
tr -d '\r' < "$work/windows.txt" > "$work/windows-lf.txt"
diff -u "$work/native.txt" "$work/windows-lf.txt" || fail "the Windows module's results differ from the native ones"
expected='descriptor 04121994 00000003 00000300 00000000 pointer pointer pointer [CommandSequence "Quorvane LE" no tags] servers 1 startup 4 startup 4 shutdown(null) returned'
[ "$(head -n 1 "$work/windows-lf.txt")" = "$expected" ] || fail "the descriptor under wine reads: $(head -n 1 "$work/windows-lf.txt")"
echo "under wine, quorvane.p's descriptor reads as laid down, and the module gives the native results to the bit ($(grep -c '^==' "$work/native.txt") scenes)"
