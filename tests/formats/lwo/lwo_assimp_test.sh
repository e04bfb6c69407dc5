#!/usr/bin/env bash
# An outside check: assimp reads every object the tool writes back with the
# same meshes, vertices and faces as the original, and the same positions and
# UVs when both are exported to OBJ.
#   lwo_assimp_test.sh LWO_COPY
set -euo pipefail
copy=$1
models=/usr/share/assimp/models/LWO/LWO2
command -v assimp >/dev/null || { echo "FAIL: assimp not installed (script/bootstrap installs assimp-utils)"; exit 1; }
[ -d "$models" ] || { echo "FAIL: $models missing (script/bootstrap installs assimp-testmodels)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary() { assimp info "$1" 2>/dev/null | grep -E '^(Meshes|Vertices|Faces):'; }
checked=0
while IFS= read -r -d '' original; do
  "$copy" "$original" "$work/ours.lwo"
  if [ "$(summary "$original")" != "$(summary "$work/ours.lwo")" ]; then
    echo "FAIL: assimp sees $original and our copy differently:"; summary "$original"; summary "$work/ours.lwo"; exit 1
  fi
  assimp export "$original" "$work/theirs.obj" >/dev/null 2>&1
  assimp export "$work/ours.lwo" "$work/ours.obj" >/dev/null 2>&1
  if ! diff <(grep -E '^(v|vt) ' "$work/theirs.obj") <(grep -E '^(v|vt) ' "$work/ours.obj") >/dev/null; then
    echo "FAIL: positions or UVs differ once assimp reads our copy of $original"; exit 1
  fi
  checked=$((checked + 1))
done < <(find "$models" -name '*.lwo' -print0 | sort -z)
echo "assimp reads all $checked objects as we write them: same meshes, vertices, faces, positions and UVs"
