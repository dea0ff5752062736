#!/usr/bin/env bash
# On a Wayland session: run natively under weston's headless compositor (both windows are
# created, titled and drawn, and the program keeps running), and, with QT_QPA_PLATFORM unset
# and an X server at hand, through X (XWayland on a real session) instead.
# Usage: wayland_test.sh PORUMERA_BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${weston_pid:-}" ] && kill "$weston_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A private program folder, so plm.cfg is written there.
mkdir "$work/app"
cp "$build/porumera" "$work/app/"
cp -r "$build/dat" "$work/app/dat"
printf '[MainWindow]\r\nX=30\r\nY=40\r\nW=500\r\nH=330\r\n\r\n[ToolBox]\r\nX=50\r\nY=60\r\n' >"$work/app/plm.cfg"

export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=porumera-test
weston --backend=headless-backend.so --socket=$socket --idle-time=0 --width=1280 --height=800 \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$socket" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/$socket" ] || { cat "$work/weston.log"; fail "weston did not start"; }

# Natively: Qt's Wayland plug-in, the protocol traced.
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
  env -u DISPLAY "$work/app/porumera" >"$work/native.log" 2>&1 &
app_pid=$!
# Both top-level windows titled, and buffers attached to at least two surfaces.
shown() {
  grep -q 'xdg_toplevel@[0-9]*\.set_title("ぽるめら - ")' "$work/native.log" &&
    grep -q 'xdg_toplevel@[0-9]*\.set_title("ToolBox")' "$work/native.log" &&
    [ "$(grep -o 'wl_surface@[0-9]*\.attach(wl_buffer@[0-9]*' "$work/native.log" | cut -d. -f1 | sort -u | wc -l)" -ge 2 ]
}
for _ in $(seq 200); do shown && break; kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null || { tail -30 "$work/native.log"; fail "the program ended under Wayland"; }
shown || { grep -v '^\[' "$work/native.log" | tail; fail "the windows were not shown under Wayland"; }
# The splash went away: its toplevel is destroyed at the end of loading.
splash=$(grep -o 'xdg_toplevel@[0-9]*\.set_title("バージョン情報")' "$work/native.log" | head -n 1 | cut -d. -f1)
[ -n "$splash" ] || fail "no splash under Wayland"
for _ in $(seq 100); do grep -q "$splash\.destroy()" "$work/native.log" && break; sleep 0.1; done
grep -q "$splash\.destroy()" "$work/native.log" || fail "the splash stayed under Wayland"
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after loading under Wayland"
grep -v '^\[' "$work/native.log" | grep -iv 'wayland\|xdg_\|wl_' | grep -q . && { grep -v '^\[' "$work/native.log"; fail "messages under Wayland"; }
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
echo "native Wayland: both windows shown"

# QT_QPA_PLATFORM unset on a Wayland session with an X server: the program goes through X.
# Xvfb chooses a free display itself and reports it once it accepts connections: choosing
# one here could race with other tests starting X servers at the same time. -noreset: a
# client connecting while the server resets after the last one left would be refused.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(tr -d '[:space:]' <"$work/display")"
env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland DISPLAY=$display \
  WAYLAND_DEBUG=client "$work/app/porumera" >"$work/x.log" 2>&1 &
app_pid=$!
found=""
for _ in $(seq 150); do
  found=$(DISPLAY=$display xdotool search --onlyvisible --name '^ToolBox$' 2>/dev/null | head -n 1 || true)
  [ -n "$found" ] && break
  sleep 0.1
done
[ -n "$found" ] || { cat "$work/x.log"; fail "the palette did not appear through X"; }
grep -q 'xdg_toplevel' "$work/x.log" && fail "the program spoke Wayland although X was there"
# The palette moves to its saved place at the end of loading.
for _ in $(seq 150); do
  eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$found")"
  [ "$X,$Y" = "50,60" ] && break
  sleep 0.1
done
[ "$X,$Y" = "50,60" ] || fail "the palette is at $X,$Y through X, not where plm.cfg put it"
echo "QT_QPA_PLATFORM unset: through X, the palette placed"
echo "wayland test passed"
