#!/usr/bin/env bash
# The floor program writes, byte for byte, what `quorvane apply` writes on
# small forms of every benchmark job, at one thread and at several: the floor
# is only a fair measure of the tool if it makes the same file.
# Usage: floor_bytes_test.sh BIN-DIR SOURCE-DIR
set -euo pipefail
bin=$1
. "$2/bench/jobs.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-floor-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

write_grid 12 grid.obj
write_cube seams cube-seams.obj
write_cube plain cube.obj
write_torus 6 8 torus.obj
"$bin/quorvane-meshgen" . 300 > /dev/null  # targets.obj, rock.obj

failures=0
for job in "grid.obj cube-seams.obj" "grid.obj cube.obj" "targets.obj rock.obj" "grid.obj torus.obj"; do
  read -r fg bg <<< "$job"
  "$bin/quorvane" apply --fg "$fg" --bg "$bg" -o tool.obj --quiet
  for threads in 1 3; do
    "$bin/quorvane-floor" "$fg" "$bg" floor.obj "$threads"
    if ! cmp -s tool.obj floor.obj; then
      echo "FAIL: $fg x $bg at $threads threads: the floor's output differs from the tool's:"
      cmp tool.obj floor.obj || true
      diff <(head -c 2000 tool.obj) <(head -c 2000 floor.obj) | head -n 6 || true
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] && echo "the floor wrote the tool's bytes on every job"
exit "$failures"
