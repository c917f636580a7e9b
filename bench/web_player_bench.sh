#!/usr/bin/env bash
# The page player's paired run on one machine: the native frame decoder and
# the page's WebAssembly player on the same 1920 x 1080 recording with
# motion.  Prints both halves and the targets: the page decodes at least 4x
# faster than real time and within 3x the native decoder's time, and a seek
# shows its picture within 200 ms from a local server.
#   bench/web_player_bench.sh [BUILD_DIR]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
BIN="$BUILD/bin"
SITE="$(mktemp -d)"
trap 'rm -rf "$SITE"' EXIT
cp -r "$BIN/template/default/." "$BIN/encfiles/." "$SITE/"
printf '<?xml version="1.0" encoding="utf-8"?>\n<project><abstract><title>Bench</title></abstract><configure><showcursor>1</showcursor><realcursor>1</realcursor></configure></project>\n' >"$SITE/project.xml"
native="$(BRV_BIN_DIR="$BIN" "$BIN/web_player_bench" "$SITE/media.zq")"
page="$(NODE_PATH="$ROOT/tests/acceptance/web/node_modules" node "$ROOT/bench/web/web_player_bench.js" "$SITE")"
echo "native: $native"
echo "page:   $page"
python3 - "$native" "$page" <<'PY'
import json, sys
n, p = json.loads(sys.argv[1]), json.loads(sys.argv[2])
rt = n["durationMs"] / p["pageDecodeAndDrawMs"]
ratio = p["pageDecodeMs"] / n["nativeDecodeMs"]
worst = max(p["seekMs"])
print(f"page plays {rt:.1f}x real time with drawing (target >= 4); decoding alone {ratio:.2f}x the native "
      f"decoder's time (target <= 3); slowest seek {worst:.0f} ms (target <= 200)")
PY
