#!/usr/bin/env bash
# An outside check of the frame: an asymmetric object (an arrow) in LWO2,
# written as .glb by the tool and imported by Blender, has the handedness
# that assimp's reading of the LWO2 (Z inverted into a right-handed frame)
# gives it: not mirrored. Skipped, saying so, where Blender is not installed.
#   gltf_blender_test.sh QUORVANE
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
script=$here/blender_handedness.py
if ! command -v blender >/dev/null; then
  echo "blender is not on PATH (apt-get install blender python3-numpy); skipping the Blender handedness check"
  exit 0
fi
command -v assimp >/dev/null || { echo "FAIL: assimp not installed (script/bootstrap installs assimp-utils)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Blender's Python runs the script; numpy.bool is gone from newer numpy, and its glTF add-on still names it.
in_blender() {
  blender -b --factory-startup --python-expr "import numpy; numpy.bool = bool; import sys; \
sys.argv += ['$1', '$2']; exec(open('$script').read())" 2>&1
}
in_blender write-lwo "$work/arrow.lwo" >/dev/null
"$tool" apply "$work/arrow.lwo" -o "$work/arrow.glb" --quiet
assimp export "$work/arrow.lwo" "$work/reference.obj" >/dev/null 2>&1
reference=$(in_blender read-obj "$work/reference.obj" | sed -n 's/^HANDEDNESS //p')
imported=$(in_blender read-glb "$work/arrow.glb" | sed -n 's/^HANDEDNESS //p')
if [ -z "$reference" ] || [ "$reference" != "$imported" ]; then
  echo "FAIL: det(barb, mast, tip) of the arrow is ${imported:-not found} in Blender's import of the .glb," \
    "${reference:-not found} in assimp's reading of the LWO2"
  exit 1
fi
echo "Blender imports the .glb with the handedness of assimp's reading of the LWO2 (det $imported)"
