#!/usr/bin/env bash
# An outside reader of --instances: Blender imports the nodes form with every
# copy (an object per copy, sharing the background's mesh, at the realized
# file's vertices) and refuses the gpu form, which requires an extension it
# does not know, rather than importing part of it. Skipped, saying so,
# where Blender is not installed.
#   instances_blender_test.sh QUORVANE EXAMPLES
set -euo pipefail
tool=$1
examples=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v blender >/dev/null; then
  echo "blender is not on PATH (apt-get install blender python3-numpy); skipping the Blender instances check"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# numpy.bool is gone from newer numpy, and Blender's glTF add-on still names it.
in_blender() {
  blender -b --factory-startup --python-expr "import numpy; numpy.bool = bool; import sys; \
sys.argv += ['$1']; exec(open('$here/blender_instances.py').read())" 2>&1
}
job=(--fg "$examples/fg.obj" --bg "$examples/bg.obj" --jitter-rotate 30 --jitter-scale 0.2 --quiet)
"$tool" apply "${job[@]}" -o "$work/realized.glb"
"$tool" apply "${job[@]}" -o "$work/nodes.glb" --instances nodes
"$tool" apply "${job[@]}" -o "$work/gpu.glb" --instances gpu
in_blender "$work/realized.glb" >"$work/realized.txt"
in_blender "$work/nodes.glb" >"$work/nodes.txt"
in_blender "$work/gpu.glb" >"$work/gpu.txt"
fail() { echo "FAIL: $*"; exit 1; }
field() { sed -n "s/^$1 //p" "$2"; }
grep -q '^IMPORT finished' "$work/nodes.txt" || fail "Blender did not import the nodes form: $(grep IMPORT "$work/nodes.txt")"
copies=$(python3 -c "import json,struct;b=open('$work/nodes.glb','rb').read();n=struct.unpack('<I',b[12:16])[0]; \
j=json.loads(b[20:20+n]);print(len(j['nodes'][j['scenes'][0]['nodes'][-1]]['children']))")
objects=$(field COPY "$work/nodes.txt" | wc -l)
shared=$(field COPY "$work/nodes.txt" | sort -u | wc -l)
# Every copy an object of its own, all showing one mesh.
[ "$copies" -gt 1 ] && [ "$objects" -eq "$copies" ] && [ "$shared" -eq 1 ] ||
  fail "the nodes form's $copies copies came in as $objects objects showing $shared meshes"
# The same vertices, to 1e-5 (Blender's own merging aside: compared as sorted lists).
python3 - "$work/realized.txt" "$work/nodes.txt" <<'PY' || fail "the nodes form's vertices differ from the realized file's"
import sys
def points(path):
    return sorted(tuple(float(c) for c in line.split()[1:]) for line in open(path) if line.startswith('POINTS '))
a, b = points(sys.argv[1]), points(sys.argv[2])
if len(a) != len(b):
    sys.exit('%d vertices realized, %d through the nodes' % (len(a), len(b)))
worst = max(max(abs(x - y) for x, y in zip(p, q)) for p, q in zip(a, b))
if worst > 1e-5:
    sys.exit('a vertex %g away' % worst)
PY
# The gpu form: refused, nothing of it imported.
if grep -q '^IMPORT finished' "$work/gpu.txt" || [ "$(field OBJECTS "$work/gpu.txt")" -ne 0 ]; then
  fail "Blender imported the gpu form ($(field OBJECTS "$work/gpu.txt") mesh objects) instead of refusing it"
fi
echo "Blender imports the nodes form with all $copies copies (an object each, one mesh) and refuses the gpu form"
