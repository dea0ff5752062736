#!/usr/bin/env bash
# Measures how long the real program takes to end after its last window closes: the main
# window's exit is chosen (context menu, 終了) and the time until the process is gone is printed.
# openbox manages the windows, as on a desktop.
# Usage: bench/exit_time.sh BUILD_DIR [atspi] [im]
#   atspi: Qt's accessibility bridge on (run it under dbus-run-session for a session bus and
#   the AT-SPI bus); im: the IBus input method module.
# TRACE=1 keeps an strace of the run in $TRACE_FILE (default exit_trace.txt) to see what the
# ending waits for.
set -euo pipefail
build=$1; shift
work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/porumera" "$work/"; cp -r "$build/dat" "$work/dat"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
unset QT_QPA_PLATFORM
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1
for w in "$@"; do
  case $w in
    atspi) export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ;;
    im) export QT_IM_MODULE=${QT_IM_MODULE:-ibus} ;;
  esac
done
${TRACE:+strace -f -tt -T -o ${TRACE_FILE:-exit_trace.txt}} "$work/porumera" >"$work/out.log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do
  xdotool search --onlyvisible --name '^ToolBox$' >/dev/null 2>&1 && break; sleep 0.05
done
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^バージョン情報$' >/dev/null 2>&1 || break; sleep 0.05
done
sleep 0.5
main=$(xdotool search --onlyvisible --name '^ぽるめら - $' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 100)) $((Y + 100)) click 3
sleep 0.5
start=$(date +%s%N)
xdotool key x
deadline=$((start + 10000000000))
while kill -0 "$app_pid" 2>/dev/null; do
  [ "$(date +%s%N)" -lt "$deadline" ] || { echo "still running 10 s after the exit was chosen" >&2; exit 1; }
  # a zombie counts as gone: wait reaps it below
  [ "$(ps -o stat= -p "$app_pid" 2>/dev/null | cut -c1)" = Z ] && break
  sleep 0.002
done
end=$(date +%s%N)
wait "$app_pid" 2>/dev/null || true; app_pid=""
echo "exit after the last window closed: $(( (end - start) / 1000000 )) ms ($*)"
