#!/usr/bin/env bash
# The web build (web/) under Node, job by job against the native tool
# (web_tool_test.js): the examples and a rock job of 1,000 targets in every
# output format; the fuzzers' corpora and the regressions' inputs, and
# assimp's glTF 2.0 models with the files beside them, read (info) and
# applied; glTF buffers and OBJ libraries named out of their folder. Then
# the run's hooks (web_hooks_test.js): progress, cancel, a module run again.
#   web_tool_test.sh NATIVE_TOOL MESHGEN SOURCE_DIR [WEB_BUILD_DIR]
# Skipped without emcc, or without a web build unless QUORVANE_REQUIRE_WEB is
# set (script/test builds one and sets it). KEEP=1 leaves the work folder.
set -euo pipefail
native=$(realpath "$1")
meshgen=$(realpath "$2")
source=$(realpath "$3")
web=${4:+$(realpath "$4")}
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

if [ -z "$web" ] || [ ! -f "$web/web/quorvane-web.js" ]; then
  command -v emcc >/dev/null || skip "no emcc (script/bootstrap installs emscripten), so no web build to test"
  how="emcmake cmake -S $source -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/web --target quorvane_web, then -DQUORVANE_WEB_DIR=\$PWD/build/web"
  [ -z "${QUORVANE_REQUIRE_WEB:-}" ] || fail "no web build in QUORVANE_WEB_DIR (\"$web\"): $how"
  skip "no web build in QUORVANE_WEB_DIR (\"$web\"); to test one: $how"
fi

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"' EXIT
jobs=$work/jobs.tsv
job() { local IFS=$'\t'; echo "$*" >> "$jobs"; }

cp -r "$source/examples" "$work/examples"
for ext in obj lwo gltf glb; do
  job "$work/examples" apply --fg fg.obj --bg bg.obj -o "out.$ext"
  job "$work/examples" apply object.lwo -o "out.$ext"
done
job "$work/examples" apply --fg fg.obj --bg bg.obj --select surface:Roof -o roof.obj --png roof.png
job "$work/examples" info fg.obj bg.obj object.lwo

mkdir "$work/rock"
"$meshgen" "$work/rock" 1000 > /dev/null
rm "$work/rock/cube.obj"
for ext in obj lwo gltf glb; do job "$work/rock" apply --fg targets.obj --bg rock.obj -o "out.$ext"; done

for corpus in "$source"/fuzz/corpus/* "$source/tests/regressions"; do
  copy=$work/corpus-$(basename "$corpus")
  cp -r "$corpus" "$copy"
  for file in "$copy"/*; do
    name=$(basename "$file")
    job "$copy" info "$name"
    job "$copy" apply --fg "$name" --bg "$name" -o out.glb
  done
done

# glTF files with their buffers and images beside them, in their folders.
if [ -d /usr/share/assimp/models/glTF2 ]; then
  while read -r model; do
    copy=$work/assimp-$(echo "$model" | md5sum | cut -c1-12)
    cp -r "$(dirname "$model")" "$copy"
    job "$copy" apply --fg "$(basename "$model")" --bg "$(basename "$model")" -o out.glb
  done < <(find /usr/share/assimp/models/glTF2 \( -name '*.gltf' -o -name '*.glb' \) -size -64k | sort)
fi

# A buffer or a material library named up and out of its file's folder, or
# by an absolute name, is refused (or left unread) the same way.
mkdir -p "$work/climb/in"
printf 'secret' > "$work/climb/outside.bin"
printf 'newmtl Roof\nKd 1 0 0\n' > "$work/climb/outside.mtl"
cp "$source/examples/bg.obj" "$work/climb/bg.obj"
for uri in ../outside.bin /outside.bin; do
  name=in/$(echo "$uri" | tr -c 'a-z\n' _).gltf
  sed "s|\"uri\": *\"[^\"]*\"|\"uri\": \"$uri\"|" "$source/fuzz/corpus/gltf/sparse_accessors.gltf" > "$work/climb/$name"
  grep -q "\"$uri\"" "$work/climb/$name" || fail "the climbing fixture $name names no $uri"
  job "$work/climb" info "$name"
done
for library in ../outside.mtl /outside.mtl; do
  name=in/$(echo "$library" | tr -c 'a-z\n' _).obj
  { echo "mtllib $library"; grep -v '^mtllib' "$source/examples/fg.obj"; } > "$work/climb/$name"
  job "$work/climb" apply --fg "$name" --bg bg.obj -o out.obj
done

export NODE_PATH=/usr/share/nodejs
node --no-experimental-fetch "$source/tests/web/web_tool_test.js" "$native" "$web/web" "$jobs"
node --no-experimental-fetch "$source/tests/web/web_hooks_test.js" "$web/web" "$source/examples"
