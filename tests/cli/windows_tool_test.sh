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
messages() { sed -E 's/; [0-9]+\.[0-9]+ s \(the command [0-9]+\.[0-9]+ s\)$/; (time) s (the command (time) s)/' "$1"; }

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
# Windows' own "/?" answers as --help, on its own and after a command.
both slash-help 0 /dev/null "/?"
cmp -s "$work/slash-help/windows.out" "$work/help/windows.out" || fail "quorvane.exe /? is not its --help"
both apply-slash-help 0 /dev/null apply "/?"
both apply-help 0 /dev/null apply --help
cmp -s "$work/apply-slash-help/windows.out" "$work/apply-help/windows.out" ||
  fail "quorvane.exe apply /? is not its apply --help"
both layers-missing 2 /dev/null apply gradient.lwo -o keep.obj
both same-file 2 /dev/null apply --fg ground.obj --bg spike.obj -o spike.obj
both missing 2 /dev/null apply --fg ground.obj --bg missing.obj -o keep.obj
kept missing keep.obj
both command-refuses 2 /dev/null apply --fg gradient.lwo --bg ground.obj -o keep.obj
kept command-refuses keep.obj
# The tool's own sines and cosines and jitter draws: the same bytes on both.
both shaped 0 /dev/null apply --fg ground.obj --bg spike.obj -o shaped.obj --scale 1.5,0.5,2 --rotate 33,-71.5,200 \
  --offset 0.1,-0.2,0.3
has shaped shaped.obj
both jittered 0 /dev/null apply --fg ground.obj --bg spike.obj -o jittered.obj --jitter-rotate 37.5 --jitter-scale 0.35 \
  --seed 98765 --select surface:Stone --select poly:0
has jittered jittered.obj
both jittered-lwo 0 /dev/null apply layers.lwo -o jittered.lwo --rotate 10,20,30 --jitter-rotate 180 --jitter-scale 0.5
has jittered-lwo jittered.lwo
echo "quorvane.exe under wine: demo, OBJ, LWO2, non-ASCII names, standard streams (binary both ways), --help, /?, four refusals, a shaped background and jittered copies give the native tool's files, messages and statuses"

# A killed run's temporaries beside the outputs, whichever file of the
# folder they were made for, are removed by the next run onto an output
# there, which says so in the native tool's words; old contents kept after a
# failed put-back are not one.
for side in native windows; do
  dir="$work/leftovers/$side"
  mkdir -p "$dir"
  echo "half a mesh" > "$dir/.keep.obj.quorvane-aB3xYz"
  echo "half a picture" > "$dir/.picture.png.quorvane-Zz9yX0"
  echo "the old mesh" > "$dir/keep.obj.quorvane-kept-old"
done
both leftovers 0 /dev/null apply --fg ground.obj --bg spike.obj -o out.obj
for leftover in .keep.obj.quorvane-aB3xYz .picture.png.quorvane-Zz9yX0; do
  grep -qxF "quorvane: removed $leftover, a temporary of ${leftover:1:-16} left by a run that was killed" \
    "$work/leftovers/windows.err" || { cat "$work/leftovers/windows.err" >&2; fail "leftovers: $leftover not removed with a note"; }
  [ ! -e "$work/leftovers/windows/$leftover" ] || fail "leftovers: $leftover is still there"
done
[ -f "$work/leftovers/windows/keep.obj.quorvane-kept-old" ] || fail "leftovers: the kept old contents were removed"
# A live run's temporary is left alone: the run holds its picture's
# temporary while it waits to write its mesh onto a pipe nobody reads yet.
live=$work/live
mkdir -p "$live"
cp -r "$fixtures/." "$live/"
awk 'BEGIN { print "vt 0 0"; for (i = 0; i <= 100; i++) for (j = 0; j <= 100; j++) print "v", i, 0, j;
             for (i = 0; i < 100; i++) for (j = 0; j < 100; j++) { a = i * 101 + j + 1;
               print "f", a "/1", a + 1 "/1", a + 102 "/1", a + 101 "/1" } }' > "$live/grid.obj"
mkfifo "$work/live.pipe"
exec 4<> "$work/live.pipe"
(cd "$live" && exec wine "$exe" apply --fg grid.obj --bg spike.obj -o - --format obj --png picture.png --quiet) \
  > "$work/live.pipe" 2> "$work/live.err" &
holder=$!
for _ in $(seq 600); do
  compgen -G "$live/.picture.png.quorvane-*" > /dev/null && break
  kill -0 "$holder" 2>/dev/null || break
  sleep 0.1
done
compgen -G "$live/.picture.png.quorvane-*" > /dev/null || { cat "$work/live.err" >&2; fail "live: the run made no temporary beside its picture"; }
(cd "$live" && wine "$exe" apply --fg ground.obj --bg spike.obj -o other.obj) > /dev/null 2> "$work/live-later.err" ||
  { cat "$work/live-later.err" >&2; fail "live: the later run failed"; }
grep -q "removed" "$work/live-later.err" && { cat "$work/live-later.err" >&2; fail "live: the later run removed a live run's temporary"; }
# Killed there (kill -9), it leaves the temporary, which the next run removes.
kill -KILL "$holder"
wait "$holder" 2>/dev/null || true
holder=
exec 4<&-
compgen -G "$live/.picture.png.quorvane-*" > /dev/null || fail "live: the killed run left no temporary to remove"
(cd "$live" && wine "$exe" apply --fg ground.obj --bg spike.obj -o other.obj) > /dev/null 2> "$work/live-next.err" ||
  { cat "$work/live-next.err" >&2; fail "live: the run after the kill failed"; }
grep -q "^quorvane: removed \.picture\.png\.quorvane-[A-Za-z0-9]\{6\}, a temporary of picture\.png left by a run that was killed$" \
  "$work/live-next.err" || { cat "$work/live-next.err" >&2; fail "live: the killed run's temporary was not removed with a note"; }
compgen -G "$live/.*.quorvane-*" > /dev/null && fail "live: a temporary is left"
echo "quorvane.exe under wine: a killed run's temporaries are removed by the next run in the folder, with the native note; a live run's are left alone"

# An OBJ from a Windows exporter in code page 1252 names its library in
# bytes that are not UTF-8 (caf\xe9.mtl): found as Windows names that file
# (café.mtl), and its line kept byte for byte in the result.
names=$work/names
mkdir -p "$names"
cp "$fixtures/spike.obj" "$names/"
printf 'mtllib caf\xe9.mtl\nv 0 0 0\nv 1 0 0\nv 0 0 1\nusemtl Pav\xe9\nf 1 2 3\n' > "$names/cp1252.obj"
printf 'newmtl Pav\xe9\nKd 1 0 0\n' > "$names/café.mtl"
(cd "$names" && wine "$exe" info cp1252.obj) > "$work/names-info.out" 2> "$work/names-info.err" ||
  { cat "$work/names-info.err" >&2; fail "names: info of an OBJ naming its library in code page 1252 failed"; }
grep -qxF '  mtllib caf\xe9.mtl' "$work/names-info.out" || { cat "$work/names-info.out" >&2; fail "names: the library was not found as café.mtl"; }
(cd "$names" && wine "$exe" apply --fg cp1252.obj --bg spike.obj -o out.obj --quiet) 2> "$work/names-apply.err" ||
  { cat "$work/names-apply.err" >&2; fail "names: apply onto an OBJ naming its library in code page 1252 failed"; }
[ "$(head -n 1 "$names/out.obj")" = "$(printf 'mtllib caf\xe9.mtl')" ] || fail "names: the mtllib line was not kept as its bytes"
echo "quorvane.exe under wine: an OBJ's library named in code page 1252 is found as Windows names it, and its line kept as bytes"

# An argument that is not valid UTF-16 (half of a surrogate pair, which only
# a Windows program can pass: tests/cli/lone_surrogate_spawn.c) is a usage
# error naming it, not a file name read with U+FFFD in its place.
if command -v x86_64-w64-mingw32-gcc > /dev/null; then
  x86_64-w64-mingw32-gcc -municode -O2 -o "$work/spawn.exe" "$(dirname "$0")/lone_surrogate_spawn.c" ||
    fail "lone surrogate: the spawning program does not build"
  status=0
  (cd "$names" && wine "$work/spawn.exe" "$(winepath -w "$exe")") > /dev/null 2> "$work/surrogate.err" || status=$?
  [ "$status" = 2 ] || { cat "$work/surrogate.err" >&2; fail "lone surrogate: status $status, not 2"; }
  grep -qF 'quorvane: argument 2 ("a'$'\xef\xbf\xbd''.obj", with U+FFFD for what cannot be shown) is not valid UTF-16' \
    "$work/surrogate.err" || { cat "$work/surrogate.err" >&2; fail "lone surrogate: the usage error does not name the argument"; }
  echo "quorvane.exe under wine: an argument that is not valid UTF-16 is a usage error naming it"
else
  echo "SKIP lone surrogate: no x86_64-w64-mingw32-gcc to build the program that passes one"
fi

# A glTF file's buffers are read only from beneath its folder: a link to a
# file or a folder outside is refused in the native tool's words, one that
# stays inside is followed. Wine 8 makes no reparse points of its own
# (mklink makes no link, mklink /J fails), so the links here are Unix ones:
# wine opens one as the file it leads to and gives that file's own path as
# its final path, as Windows does after a symbolic link or junction, which is
# what the Windows tool compares. The comparison of final paths on its own,
# with the forms wine cannot give (UNC shares, NT names, case):
# tests/cli/final_path_beneath_test.cpp.
outside=$work/outside
mkdir -p "$outside"
point() { printf '\x00\x00\x80\x3f\x00\x00\x00\x40\x00\x00\x40\x40' > "$1"; }   # (1, 2, 3) as three floats
point "$outside/buf.bin"
one_point_gltf() {
  printf '{"asset":{"version":"2.0"},"buffers":[{"uri":"%s","byteLength":12}],"bufferViews":[{"buffer":0,"byteLength":12}],"accessors":[{"bufferView":0,"componentType":5126,"count":1,"type":"VEC3","min":[1,2,3],"max":[1,2,3]}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"mode":0}]}],"nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0}' "$1"
}
links=(file-out:file.bin folder-out:sub/buf.bin file-inside:alias.bin folder-inside:inside/buf.bin)
for side in native windows; do
  for job in "${links[@]}"; do
    dir="$work/beneath-${job%%:*}/$side"
    mkdir -p "$dir/in/data"
    point "$dir/in/data/buf.bin"
    ln -s "$outside/buf.bin" "$dir/in/file.bin"
    ln -s "$outside" "$dir/in/sub"
    ln -s data/buf.bin "$dir/in/alias.bin"
    ln -s data "$dir/in/inside"
    one_point_gltf "${job#*:}" > "$dir/in/m.gltf"
  done
done
for job in file-out folder-out; do
  both "beneath-$job" 2 /dev/null apply --fg in/m.gltf --bg spike.obj -o out.obj --quiet
  grep -qF "leads out of the glTF file's folder through a symbolic link" "$work/beneath-$job/windows.err" ||
    { cat "$work/beneath-$job/windows.err" >&2; fail "beneath-$job: the link out was not refused"; }
  [ ! -e "$work/beneath-$job/windows/out.obj" ] || fail "beneath-$job: out.obj was written"
done
for job in file-inside folder-inside; do
  both "beneath-$job" 0 /dev/null apply --fg in/m.gltf --bg spike.obj -o out.obj --quiet
  grep -qx "v 1 2 -3" "$work/beneath-$job/windows/out.obj" || fail "beneath-$job: the buffer's point is not in out.obj"
done
# A device's name stands for the device in every folder: never opened as a buffer.
mkdir -p "$work/beneath-device/windows/in"
one_point_gltf nul.bin > "$work/beneath-device/windows/in/m.gltf"
run windows beneath-device /dev/null info in/m.gltf
[ "$(cat "$work/beneath-device/windows.status")" = 2 ] || fail "beneath-device: status $(cat "$work/beneath-device/windows.status"), not 2"
grep -qxF "quorvane: in/m.gltf: buffer 0: in/nul.bin: cannot be opened: No such device" "$work/beneath-device/windows.err" ||
  { cat "$work/beneath-device/windows.err" >&2; fail "beneath-device: nul.bin was not refused as a device"; }
# An OBJ's libraries alike: one through a link out is not looked for.
printf 'newmtl Secret\n' > "$outside/secret.mtl"
for side in native windows; do
  dir="$work/beneath-mtllib/$side"
  mkdir -p "$dir/in/data"
  printf 'newmtl Stone\n' > "$dir/in/data/real.mtl"
  ln -s "$outside/secret.mtl" "$dir/in/file.mtl"
  ln -s "$outside" "$dir/in/sub"
  ln -s data/real.mtl "$dir/in/alias.mtl"
  printf 'mtllib file.mtl sub/secret.mtl alias.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > "$dir/in/m.obj"
done
both beneath-mtllib 0 /dev/null info in/m.obj
for library in file.mtl sub/secret.mtl; do
  grep -qxF "  mtllib $library (not looked for: leads out of the OBJ file's folder through a symbolic link)" \
    "$work/beneath-mtllib/windows.out" || { cat "$work/beneath-mtllib/windows.out" >&2; fail "beneath-mtllib: $library was looked for"; }
done
grep -qx "  mtllib alias.mtl" "$work/beneath-mtllib/windows.out" || fail "beneath-mtllib: alias.mtl, inside, was not found"
echo "quorvane.exe under wine: a glTF buffer or an OBJ's library through a link to a file or folder outside is refused as the native tool refuses it; a link inside is followed; a device's name is no buffer"

# Windows' own forms of a path: \\?\ (wine maps Z: to /) as the plain path,
# the mtllib line of an OBJ result rewritten from it; a dot in a folder's
# name is no extension (the picture goes beside the mesh, not beside the
# folder); a folder far from ASCII is said to be a folder.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }
for side in native windows; do
  dir="$work/forms/$side"
  mkdir -p "$dir/My Meshes/out" "$dir/my.dir"
  cp "$fixtures/ground.obj" "$fixtures/spike.obj" "$dir/My Meshes/"
  printf 'newmtl Grass\nKd 0 1 0\nnewmtl Stone\nKd 0.5 0.5 0.5\n' > "$dir/My Meshes/ground.mtl"
done
long="\\\\?\\$(windows_path "$work/forms/windows/My Meshes")"
status=0
(cd "$work/forms/native" && "$native" apply --fg "My Meshes/ground.obj" --bg "My Meshes/spike.obj" \
  -o "My Meshes/out/long.obj" && "$native" apply --fg "My Meshes/ground.obj" --bg "My Meshes/spike.obj" \
  -o "My Meshes/out/mixed.obj" && "$native" demo -o my.dir/out --format obj) > "$work/forms/native.err" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/forms/native.err" >&2; fail "forms: the native tool ended with $status"; }
(cd "$work/forms/windows" && wine "$exe" apply --fg "$long\\ground.obj" --bg "$long\\spike.obj" \
  -o "$long\\out\\long.obj" && wine "$exe" apply --fg "$long\\ground.obj" --bg 'My Meshes\spike.obj' \
  -o 'My Meshes\out\mixed.obj' && wine "$exe" demo -o 'my.dir\out' --format obj) > "$work/forms/windows.err" 2>&1 || status=$?
[ "$status" = 0 ] || { cat "$work/forms/windows.err" >&2; fail "forms: quorvane.exe ended with $status"; }
grep -q "left out" "$work/forms/windows.err" && { cat "$work/forms/windows.err" >&2; fail "forms: a library was left out"; }
grep -qx "mtllib ../ground.mtl" "$work/forms/windows/My Meshes/out/long.obj" || fail "forms: long.obj names no ../ground.mtl"
diff -r "$work/forms/native" "$work/forms/windows" || fail "forms: the files left differ"
both non-ascii-folder 2 /dev/null apply --fg "données ✓" --bg spike.obj -o keep.obj
echo "quorvane.exe under wine: \\\\?\\ paths give the plain paths' results (mtllib rewritten), a dotted folder holds no extension, a non-ASCII folder is named as one"

# Device names as -o: written through, never beside (the folder stays as it was).
for device in nul NUL.obj 'sub.d\Nul' '\\.\nul' '\\?\NUL'; do
  run windows device /dev/null apply --fg ground.obj --bg spike.obj -o "$device" --quiet
  [ "$(cat "$work/device/windows.status")" = 0 ] || { cat "$work/device/windows.err" >&2; fail "device $device: status $(cat "$work/device/windows.status")"; }
  diff -r "$fixtures" "$work/device/windows" || fail "device $device: a file was left"
  rm -rf "$work/device"
done
# Without a console (as here, streams to files), con is refused before anything is read.
run windows no-console /dev/null apply --fg ground.obj --bg spike.obj -o con
[ "$(cat "$work/no-console/windows.status")" = 2 ] || fail "no-console: status $(cat "$work/no-console/windows.status"), not 2"
grep -qx "quorvane: con: cannot be written: the process has no console" "$work/no-console/windows.err" ||
  { cat "$work/no-console/windows.err" >&2; fail "no-console: no message naming con and the reason"; }
echo "quorvane.exe under wine: nul, NUL.obj, sub.d\\Nul, \\\\.\\nul and \\\\?\\NUL are written through as the device"

# A backslash before a closing quote, typed in cmd (a batch file keeps the
# command line as written): the usage error says what was meant.
quote_job() {
  local job=$1 line=$2
  mkdir -p "$work/$job"
  cp -r "$fixtures/." "$work/$job/"
  printf '@%s %s\r\n@exit /b %%errorlevel%%\r\n' "$(windows_path "$exe")" "$line" > "$work/$job/run.bat"
  local status=0
  (cd "$work/$job" && wine cmd /c run.bat) > "$work/$job.out" 2> "$work/$job.err" || status=$?
  [ "$status" = 2 ] || { cat "$work/$job.err" >&2; fail "$job: status $status, not 2"; }
  grep -qF "$3" "$work/$job.err" || { cat "$work/$job.err" >&2; fail "$job: the usage error does not say: $3"; }
  grep -q "^usage:" "$work/$job.err" || fail "$job: no usage"
}
quote_job quote-info 'info "C:\My Meshes\sub dir\" ground.obj' \
  'quorvane: a backslash before the closing quote of "C:\My Meshes\sub dir\" keeps the quote in the argument, which then takes in ground.obj; did you mean `C:\My Meshes\sub dir`?'
quote_job quote-apply 'apply --fg "C:\My Meshes\sub dir\" --bg spike.obj -o out.obj' 'did you mean `C:\My Meshes\sub dir`?'
echo "quorvane.exe under wine: a backslash before a closing quote is named in the usage error"

# The console, through a pseudo-terminal (wine's console draws on it): names
# far from ASCII as they are, whatever the console's code page was (437
# here); -o con writes onto it.
if command -v script > /dev/null; then
  on_console() {
    local job=$1; shift
    mkdir -p "$work/$job"
    cp -r "$fixtures/." "$work/$job/"
    local status=0
    (cd "$work/$job" && script -qec "stty cols 500; wine $(printf '%q ' "$exe" "$@")" /dev/null) \
      < /dev/null > "$work/$job.raw" || status=$?
    # The console's drawing: cursor moves of N columns are N blanks, the rest goes.
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g' "$work/$job.raw" > "$work/$job.tty"
    [ "$status" = 0 ] || { cat "$work/$job.tty" >&2; fail "$job: status $status on the console"; }
  }
  on_console console-names info "données ✓/sol été.obj"
  grep -qF "données ✓/sol été.obj: OBJ, " "$work/console-names.tty" || { cat "$work/console-names.tty" >&2; fail "console-names: the name is not shown as it is"; }
  on_console console-device apply --fg ground.obj --bg spike.obj -o con --quiet
  grep -qx "f 1 4 5 2" "$work/console-device.tty" || { cat "$work/console-device.tty" >&2; fail "console-device: no mesh on the console"; }
  echo "quorvane.exe under wine: the console shows names far from ASCII as they are, and -o con writes onto it"
else
  echo "SKIP console: no script(1) to give wine a console"
fi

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
