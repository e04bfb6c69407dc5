#!/usr/bin/env bash
# The Windows tool as users get it: quorvane.exe needs only Windows' own DLLs
# and, under wine, runs the same jobs as the native tool with byte-identical
# outputs, the same messages and the same exit statuses.
#   windows_tool_test.sh NATIVE_TOOL [WINDOWS_DIR]
# WINEPREFIX: the prefix script/test prepared (shared with module_files_test.sh);
# without it, the test makes one of its own, which is slow to start. KEEP=1
# leaves the work folder (every job's files, streams and statuses) to look at.
set -euo pipefail
native=$(realpath "$1")
windows=${2:+$(realpath "$2")}
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -n "$windows" ] || { echo "no Windows build given (QUORVANE_WINDOWS_DIR); skipping the Windows tool"; exit 0; }
exe="$windows/quorvane.exe"
[ -f "$exe" ] || fail "missing $exe"
dump=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q "file format pei-x86-64" <<<"$dump" || fail "$exe is not a 64-bit Windows image"
# Only DLLs every Windows has: no C++ runtime, no winpthread, no zlib.
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll|msvcrt.dll|shell32.dll|user32.dll|advapi32.dll|ntdll.dll|ucrtbase.dll|api-ms-win-*) ;;
    *) fail "quorvane.exe imports $dll, which is not a Windows system DLL" ;;
  esac
done < <(awk '/DLL Name:/ {print $3}' <<<"$dump")
echo "quorvane.exe imports only Windows system DLLs: $(awk '/DLL Name:/ {printf "%s ", $3}' <<<"$dump")"

work=$(mktemp -d)
cleanup() {
  [ -z "${holder:-}" ] || kill "$holder" 2>/dev/null || true
  [ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all LC_ALL=C.UTF-8   # wine hands the arguments over in the locale's encoding
if [ -z "${WINEPREFIX:-}" ]; then
  export WINEPREFIX="$work/prefix"
  wineboot --init >/dev/null 2>&1 || fail "wineboot could not prepare $WINEPREFIX"
fi

# The inputs every job finds in its folder: OBJ meshes (one under a name far
# from ASCII), an LWO2 object of several layers, and an output already there.
fixtures=$work/fixtures
mkdir -p "$fixtures/données ✓"
cat > "$fixtures/ground.obj" <<'EOF'
mtllib ground.mtl
v 0 0 0
v 1 0 0
v 2 0 0
v 0 0 1
v 1 0 1
v 2 0 1.3
usemtl Grass
f 1 4 5 2
usemtl Stone
f 2 5 6 3
EOF
cat > "$fixtures/spike.obj" <<'EOF'
v -0.1 0 -0.1
v 0.1 0 -0.1
v 0.1 0 0.1
v -0.1 0 0.1
v 0 0.7 0
vt 0 0
vt 1 0
vt 0.5 1
f 1/1 2/2 5/3
f 2/1 3/2 5/3
f 3/1 4/2 5/3
f 4/1 1/2 5/3
f 4 3 2 1
EOF
cp "$fixtures/ground.obj" "$fixtures/données ✓/sol été.obj"
cp /usr/share/assimp/models/LWO/LWO2/hierarchy.lwo "$fixtures/layers.lwo"
cp /usr/share/assimp/models/LWO/LWO2/sphere_with_gradient.lwo "$fixtures/gradient.lwo"
echo "an existing output" > "$fixtures/keep.obj"

# Runs one tool in a fresh copy of the fixtures: tool, job, stdin, arguments.
# The job's folder gets the files; beside it go the streams and the status.
run() {
  local side=$1 job=$2 input=$3; shift 3
  local dir="$work/$job/$side"
  mkdir -p "$dir"
  cp -r "$fixtures/." "$dir/"
  local status=0
  if [ "$side" = native ]; then
    (cd "$dir" && "$native" "$@") < "$input" > "$dir.out" 2> "$dir.err" || status=$?
  else
    (cd "$dir" && wine "$exe" "$@") < "$input" > "$dir.out" 2> "$dir.err" || status=$?
  fi
  echo "$status" > "$dir.status"
}

# The run's time is the one thing that may differ between the two.
messages() { sed -E 's/ added in [0-9]+\.[0-9]+ s;/ added in (time) s;/' "$1"; }

# Both tools' folders, streams, messages and statuses are the same, and the
# status is the one expected.
same() {
  local job=$1 expected=$2
  local n="$work/$job/native" w="$work/$job/windows"
  [ "$(cat "$n.status")" = "$expected" ] || { cat "$n.err" >&2; fail "$job: the native tool ended with $(cat "$n.status"), not $expected"; }
  [ "$(cat "$w.status")" = "$expected" ] || { cat "$w.err" >&2; fail "$job: quorvane.exe ended with $(cat "$w.status"), not $expected"; }
  diff -u <(messages "$n.err") <(messages "$w.err") || fail "$job: the messages differ (native, then Windows)"
  cmp "$n.out" "$w.out" || fail "$job: standard output differs"
  diff -r "$n" "$w" || fail "$job: the files left differ"
}

# Both tools on the same job, compared.
both() {
  local job=$1 expected=$2 input=$3; shift 3
  run native "$job" "$input" "$@"
  run windows "$job" "$input" "$@"
  same "$job" "$expected"
}

has() { [ -s "$work/$1/native/$2" ] || fail "$1: no $2 written"; }
kept() { cmp -s "$work/$1/native/$2" "$fixtures/$2" || fail "$1: $2 was changed"; }

both demo 0 /dev/null demo -o demo.obj
has demo demo.obj; has demo demo.png
both obj 0 /dev/null apply --fg ground.obj --bg spike.obj -o keep.obj --png picture.png --select surface:Stone
has obj picture.png
cmp -s "$work/obj/native/keep.obj" "$fixtures/keep.obj" && fail "obj: keep.obj was not replaced"
both lwo 0 /dev/null apply layers.lwo -o out.lwo --png out.png
has lwo out.lwo; has lwo out.png
both non-ascii 0 /dev/null apply --fg "données ✓/sol été.obj" --bg spike.obj -o "données ✓/résultat ß.lwo"
has non-ascii "données ✓/résultat ß.lwo"
both stdout 0 "$fixtures/ground.obj" apply --fg - --bg spike.obj -o - --format obj --quiet
[ -s "$work/stdout/native.out" ] || fail "stdout: nothing on standard output"
grep -q $'\r' "$work/stdout/windows.out" && fail "stdout: quorvane.exe wrote CR bytes"
# Binary input through standard input: text mode would end it at its first Ctrl-Z byte.
both stdin-lwo 0 "$fixtures/layers.lwo" apply - -o - --format lwo --quiet
[ -s "$work/stdin-lwo/native.out" ] || fail "stdin-lwo: nothing on standard output"
# Text through the C library's standard output: text mode would end its lines in CRLF.
both help 0 /dev/null --help
both layers-missing 2 /dev/null apply gradient.lwo -o keep.obj
both same-file 2 /dev/null apply --fg ground.obj --bg spike.obj -o spike.obj
both missing 2 /dev/null apply --fg ground.obj --bg missing.obj -o keep.obj
kept missing keep.obj
both command-refuses 2 /dev/null apply --fg gradient.lwo --bg ground.obj -o keep.obj
kept command-refuses keep.obj
echo "quorvane.exe under wine: demo, OBJ, LWO2, non-ASCII names, standard streams (binary both ways), --help and four refusals give the native tool's files, messages and statuses"

# A cancel while the input is read: Ctrl-C (SIGINT here; wine delivers it to
# the Windows tool as the console's CTRL_C_EVENT). The input comes through a
# pipe that stays open; once a first part has gone through, the tool is in
# its read loop, its handler long installed.
cancel() {
  local side=$1 dir="$work/cancel/$1"
  mkdir -p "$dir"
  cp -r "$fixtures/." "$dir/"
  mkfifo "$dir.pipe"
  local command=("$native")
  [ "$side" = native ] || command=(wine "$exe")
  (cd "$dir" && exec "${command[@]}" apply --fg - --bg spike.obj -o keep.obj) < "$dir.pipe" > "$dir.out" 2> "$dir.err" &
  local tool=$!
  exec 3> "$dir.pipe"
  head -c 1000000 < <(yes '# a comment line of the input') >&3   # waits for the reader past the pipe's buffer
  sleep 1
  kill -INT "$tool"
  local status=0
  wait "$tool" || status=$?
  exec 3>&-
  echo "$status" > "$dir.status"
  rm "$dir.pipe"
}
cancel native
cancel windows
if [ "$(cat "$work/cancel/windows.status")" != 130 ] && ! grep -q cancelled "$work/cancel/windows.err"; then
  echo "SKIP cancel: wine ended quorvane.exe at SIGINT without running its console handler (status $(cat "$work/cancel/windows.status"))"
  exit 0
fi
same cancel 130
kept cancel keep.obj
echo "quorvane.exe under wine: Ctrl-C while reading ends with status 130 and the native message, and leaves every file as it was"
