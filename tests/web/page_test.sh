#!/usr/bin/env bash
# The web zip's page in headless Chromium (page_test.mjs), unpacked from DIST_DIR as users unpack it.
#   page_test.sh DIST_DIR SOURCE_DIR NATIVE_TOOL MESHGEN NPM_DIR
# NPM_DIR: the node_modules of web/page/package.json (puppeteer-core). Skipped (exit 77) without Chromium,
# the zip or puppeteer-core, unless QUORVANE_REQUIRE_PACKAGES is set (script/test sets it) and the zip is
# missing. QUORVANE_WEB_SCREENSHOT: where to write a screenshot of the page with a result.
set -euo pipefail
dist=$1 source=$2 tool=$3 meshgen=$4 npm=$5
skip() { echo "$*; skipping"; exit 77; }

version=$(sed -n 's/^project(quorvane VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
name=quorvane-le-$version-web
command -v chromium >/dev/null || skip "no chromium (Debian: apt-get install chromium; script/bootstrap installs it)"
if [ ! -f "$dist/$name.zip" ]; then
  [ -z "${QUORVANE_REQUIRE_PACKAGES:-}" ] || { echo "FAIL: no $dist/$name.zip (script/package web writes it)"; exit 1; }
  skip "no $dist/$name.zip (script/package web writes it)"
fi
[ -d "$npm/puppeteer-core" ] || skip "no puppeteer-core in $npm (script/package web installs it)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$(realpath "$dist/$name.zip")")
node "$(dirname "$0")/page_test.mjs" "$work/$name" "$(realpath "$tool")" "$(realpath "$meshgen")" \
  "$source/examples" "$npm" \
  "$(command -v chromium)" ${QUORVANE_WEB_SCREENSHOT:+"$QUORVANE_WEB_SCREENSHOT"}
