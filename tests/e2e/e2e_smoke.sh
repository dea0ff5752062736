#!/usr/bin/env bash
# The real executable in a real X server: it starts, shows the main window and the palette,
# ends through the context menu's exit item, and leaves a placement file with six values.
# Usage: e2e_smoke.sh BUILD_DIR [SCREENSHOT.png]
set -euo pipefail
build=$1
shot=${2:-}
work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program as it is laid out at run time, so plm.cfg is written into $work.
cp "$build/porumera" "$work/"
cp -r "$build/dat" "$work/dat"

# Xvfb chooses a free display itself and writes its number: no race with other servers. A
# server that does not answer (seen on a loaded machine) is replaced. -noreset: otherwise the
# server resets when its last client leaves (the xdpyinfo below), and the program connecting
# during that reset is refused ("could not connect to display").
for attempt in 1 2 3; do
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$work/display" 2>/dev/null)"
  answered=""
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && { answered=1; break; }; sleep 0.1; done
  [ -n "$answered" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "${xvfb_pid:-}" ] || { echo "Xvfb did not start" >&2; exit 1; }
unset QT_QPA_PLATFORM

"$work/porumera" >"$work/out.log" 2>&1 &
app_pid=$!

find_window() {  # name -> window id, waiting up to 10 s
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

main=$(find_window "ぽるめら - ") || { echo "main window not found"; cat "$work/out.log"; exit 1; }
palette=$(find_window "ToolBox") || { echo "palette not found"; cat "$work/out.log"; exit 1; }
echo "main window $main, palette $palette"
# Wait for the splash to go (it closes 100 ms after loading).
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^バージョン情報\$" >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 0.5
if [ -n "$shot" ]; then import -window root "$shot"; fi

# Right button on the canvas opens the context menu; its exit item's mnemonic is X.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 240)) $((Y + 160)) click 3
sleep 0.5
xdotool key x
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then echo "program did not end on 終了"; exit 1; fi
wait "$app_pid" || { echo "program exited with an error"; cat "$work/out.log"; exit 1; }
app_pid=""

[ -f "$work/plm.cfg" ] || { echo "no plm.cfg written"; exit 1; }
for key in X Y W H; do
  grep -qE "^$key=-?[0-9]+" "$work/plm.cfg" || { echo "plm.cfg lacks $key"; cat "$work/plm.cfg"; exit 1; }
done
grep -q '^\[MainWindow\]' "$work/plm.cfg" && grep -q '^\[ToolBox\]' "$work/plm.cfg" \
  || { echo "plm.cfg lacks a section"; cat "$work/plm.cfg"; exit 1; }
[ "$(grep -cE '^[XYWH]=' "$work/plm.cfg")" -eq 6 ] || { echo "plm.cfg has not six values"; exit 1; }
echo "e2e smoke passed"
