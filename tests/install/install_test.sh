#!/usr/bin/env bash
# The program as a user gets it: installed into a temporary prefix and unpacked from the .deb,
# each tree moved elsewhere and made read-only, then run under Xvfb: it starts, a stroke is
# stamped and saved through the real save dialog, it exits through its menu, and plm.cfg is
# written into a temporary XDG_CONFIG_HOME. A plug-in in the user's folder is found, and the
# desktop files pass desktop-file-validate and appstreamcli validate, and the .deb passes lintian
# with no error or warning. The installed program answers --help without a display. Run from its writable prefix (as root where the test runs
# as root) it still keeps plm.cfg in XDG_CONFIG_HOME.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR [SCREENSHOT.png]
set -euo pipefail
src=$1
build=$2
shot=${3:-}
work=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
app_id=org.example.porumera

# Run as an unprivileged user when we are root: root may write into a read-only folder.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
chmod 755 "$work"

# --- the two trees -----------------------------------------------------------------------
cmake --install "$build" --prefix "$work/prefix" >/dev/null
(cd "$build" && cpack -G DEB -B "$work/pkg" >/dev/null) || fail "cpack -G DEB"
deb=$(ls "$work"/pkg/*.deb)
dpkg-deb -x "$deb" "$work/deb"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks the Qt libraries"
dpkg-deb -f "$deb" Depends | grep -q 'libjpeg62-turbo' || fail "Depends lacks libjpeg"
[ -x "$work/deb/usr/bin/porumera" ] || fail "the .deb has no /usr/bin/porumera"
echo "installed size: $(dpkg-deb -f "$deb" Installed-Size) KiB"
# Debian's rules: lintian finds no error and no warning (its notes are shown). No tag is
# overridden.
lintian --display-info --display-experimental --pedantic --tag-display-limit 0 --fail-on error,warning \
  "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }
grep -v '^running with root privileges' "$work/lintian.log" || true
[ "$(dpkg-deb -f "$deb" Section),$(dpkg-deb -f "$deb" Priority)" = "graphics,optional" ] \
  || fail "section and priority"
# Its dependencies are satisfied here, as dpkg would find them (checked, nothing installed).
if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg would not install the .deb"; }
fi

check_files() {  # tree root (the prefix)
  local p=$1
  [ -x "$p/bin/porumera" ] || fail "$p/bin/porumera"
  for f in plm.dat a0.dat b0.dat a1.dat a6.dat b1.dat b6.dat; do
    [ -f "$p/share/porumera/dat/$f" ] || fail "$p/share/porumera/dat/$f"
  done
  [ -d "$p/share/porumera/plugin" ] || fail "no plug-in folder in $p/share/porumera"
  desktop-file-validate "$p/share/applications/$app_id.desktop" || fail "desktop-file-validate"
  grep -qx 'Exec=porumera %f' "$p/share/applications/$app_id.desktop" || fail "Exec line"
  grep -qx 'MimeType=image/jpeg;image/bmp;image/png;image/webp;' "$p/share/applications/$app_id.desktop" || fail "MimeType"
  appstreamcli validate --no-net --pedantic "$p/share/metainfo/$app_id.metainfo.xml" >"$work/as.log" 2>&1 \
    || { cat "$work/as.log"; fail "appstreamcli validate"; }
  for s in 16 22 24 32 48 64 128 256; do
    local icon="$p/share/icons/hicolor/${s}x${s}/apps/$app_id.png"
    [ "$(identify -format '%wx%h' "$icon")" = "${s}x${s}" ] || fail "icon $icon"
  done
  # Every warning but the layout's (Japanese lines cannot always be spread to the margin).
  local man
  for man in "$p/share/man/man1/porumera.1.gz" "$p/share/man/ja/man1/porumera.1.gz"; do
    [ -f "$man" ] || fail "no man page $man"
    [ -z "$(zcat "$man" | groff -k -Tutf8 -man -ww -Wbreak -z 2>&1)" ] \
      || { zcat "$man" | groff -k -Tutf8 -man -ww -Wbreak -z; fail "warnings in $man"; }
    # Every option, and the guide it points to, which the tree holds.
    local text
    text=$(zcat "$man" | groff -k -Tutf8 -man -P-cbou 2>/dev/null)
    for option in --check-plugins --make-plugin --force --help --version title.txt tool1/ \
                  variant1.png frame1.png subtractive/ plm.cfg XDG_STATE_HOME; do
      grep -q -- "$option" <<<"$text" || fail "$man does not name $option"
    done
    grep -q /usr/share/doc/porumera/README.md.gz <<<"$text" || fail "$man does not point to the guide"
  done
  [ "$(zcat "$p/share/doc/porumera/README.md.gz" | head -n 1)" = "# ぽるめら (porumera)" ] \
    || fail "no guide in $p/share/doc/porumera"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$p/share/doc/porumera/copyright" || fail "no copyright file in $p"
  zcat "$p/share/doc/porumera/changelog.gz" | grep -q '^porumera (0.1) ' || fail "no changelog in $p"
}
check_files "$work/prefix"
check_files "$work/deb/usr"
echo "installed files valid in both trees"

# --- a display ---------------------------------------------------------------------------
# Xvfb picks a free display and reports it once it accepts connections (other tests start X
# servers at the same time). -noreset: each journey's program is the server's last client as
# it ends, and the next one connecting while the server resets would be refused.
Xvfb -displayfd 3 -screen 0 1024x700x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
unset QT_QPA_PLATFORM

find_window() {  # title -> window id, waiting up to 15 s
  local id
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {  # title: waits until no such window is visible
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# The picture: the libjpeg test photograph, enlarged so the palette fits over it.
mkdir -m 777 "$work/pictures"
convert "$src/tests/corpus/jpeg/libjpeg-turbo/testorig.jpg" -resize 640x420! "BMP3:$work/pictures/photo.bmp"
chmod 644 "$work/pictures/photo.bmp"

# The user's plug-in: a copy of the second built-in set under other names.
make_user_plugin() {  # data home
  local dir=$1/porumera/plugin dat=$work/prefix/share/porumera/dat
  mkdir -p "$dir"
  cp "$dat/b0.dat" "$dir/mypage.dat"
  for i in 1 2 3 4 5 6; do cp "$dat/b$i.dat" "$dir/mytool$i.dat"; done
  printf '[PLMPLUGIN]\r\nD0=mypage\r\n' >"$dir/mine.plp"
  for i in 1 2 3 4 5 6; do printf 'D%d=mytool%d\r\n' "$i" "$i" >>"$dir/mine.plp"; done
}

# journey NAME TREE_PREFIX PICTURE-ARGUMENT [PRE-WRITTEN plm.cfg CONTENTS]
journey() {
  local name=$1 tree=$2 picture=$3 cfg_text=${4:-}
  local home=$work/home-$name ro=$work/ro-$name
  mkdir -m 777 "$home"
  # Moved as a whole (the data is found from the executable), then made read-only.
  cp -a "$tree" "$ro"
  chmod -R a-w,a+rX "$ro"
  local env=(env HOME="$home" XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/data"
             XDG_RUNTIME_DIR="$home/run" DISPLAY="$DISPLAY")
  make_user_plugin "$home/data"
  chmod -R a+rwX "$home"
  mkdir -m 700 "$home/run"
  [ ${#as_user[@]} -eq 0 ] || chown nobody:nogroup "$home/run"
  if [ -n "$cfg_text" ]; then
    mkdir -p "$home/cfg/porumera"
    printf '%s' "$cfg_text" >"$home/cfg/porumera/plm.cfg"
    chmod -R a+rwX "$home/cfg"
  fi

  env -u DISPLAY "$ro/bin/porumera" --help | grep -q '^使い方: porumera' || fail "$name: --help"
  # The plug-in in the user's folder is found, after the program's own (empty) folder.
  local out
  out=$("${as_user[@]}" "${env[@]}" "$ro/bin/porumera" --check-plugins) || { echo "$out"; fail "--check-plugins"; }
  grep -qx "プラグインフォルダー「$ro/share/porumera/plugin/」" <<<"$out" || { echo "$out"; fail "program's plug-in folder"; }
  grep -qx "プラグインフォルダー「$home/data/porumera/plugin/」" <<<"$out" || { echo "$out"; fail "user's plug-in folder"; }
  grep -qx "「mine.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)" <<<"$out" || { echo "$out"; fail "user's plug-in not added"; }

  "${as_user[@]}" "${env[@]}" "$ro/bin/porumera" "$picture" >"$work/$name.log" 2>&1 &
  app_pid=$!
  local main palette
  main=$(find_window "ぽるめら - $work/pictures/photo.bmp") || { cat "$work/$name.log"; fail "$name: main window"; }
  palette=$(find_window "ToolBox") || fail "$name: palette"
  gone "バージョン情報" || fail "$name: the splash stays"
  sleep 0.3
  local X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$palette")"
  local px=$X py=$Y
  if [ -n "$cfg_text" ]; then
    # The placement was read from the XDG folder.
    [ "$px,$py" = "40,300" ] || fail "$name: palette at $px,$py, not where plm.cfg put it"
  fi
  # The first tool of the first page (cell 0 at 42..84 × 17..57), then a held stroke.
  xdotool mousemove $((px + 63)) $((py + 37)) click 1
  sleep 0.2
  eval "$(xdotool getwindowgeometry --shell "$main")"
  local mx=$X my=$Y
  xdotool mousemove $((mx + 470)) $((my + 120)) mousedown 1
  sleep 0.6
  xdotool mouseup 1
  sleep 0.2
  xdotool mousemove $((mx + 520)) $((my + 330)) mousedown 1
  sleep 0.4
  xdotool mouseup 1
  sleep 0.2
  # The pairing switch (142..192 × 93..106), the flower of the second page beside the first
  # tool, the variant switch worth 2: one stroke stamps both.
  xdotool mousemove $((px + 167)) $((py + 99)) click 1
  xdotool mousemove $((px + 350)) $((py + 40)) click 1
  xdotool mousemove $((px + 63 + 48 * 3)) $((py + 37)) click 1
  xdotool mousemove $((px + 219)) $((py + 99)) click 1
  sleep 0.2
  xdotool mousemove $((mx + 150)) $((my + 110)) mousedown 1
  sleep 0.5
  xdotool mouseup 1
  sleep 0.3
  if [ -n "$shot" ] && [ -n "$cfg_text" ]; then
    xdotool mousemove $((mx + 800)) $((my + 600))
    sleep 0.3
    # The main window alone, with the palette over the photo.
    import -window root -crop 640x420+0+0 +repage "$shot"
  fi
  # Save through the palette's save button (244..362 × 93..105) and the real dialog; the
  # JPEG filter is preselected, so the name gains ".jpg".
  xdotool mousemove $((px + 300)) $((py + 99)) click 1
  local dialog
  dialog=$(find_window "画像ファイルを保存する") || fail "$name: no save dialog"
  sleep 0.5
  xdotool type --delay 20 "$work/pictures/stamped-$name"
  xdotool key Return
  for _ in $(seq 100); do [ -s "$work/pictures/stamped-$name.jpg" ] && break; sleep 0.1; done
  [ -s "$work/pictures/stamped-$name.jpg" ] || fail "$name: nothing saved"
  gone "画像ファイルを保存する" || fail "$name: the save dialog stays"
  # Stamped: the saved picture is the photo's size and not the photo.
  [ "$(identify -format '%wx%h' "$work/pictures/stamped-$name.jpg")" = "640x420" ] || fail "$name: saved size"
  local diff
  diff=$(compare -metric AE -fuzz 10% "$work/pictures/photo.bmp" "$work/pictures/stamped-$name.jpg" null: 2>&1 || true)
  [ "${diff%% *}" -gt 2000 ] 2>/dev/null || fail "$name: the saved picture shows no stroke ($diff pixels differ)"

  # Exit through the context menu's 終了 (mnemonic X).
  xdotool mousemove $((mx + 600)) $((my + 380)) click 3
  sleep 0.4
  xdotool key x
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app_pid" 2>/dev/null && { import -window root /tmp/i14fail.png; fail "$name: did not end on 終了"; }
  wait "$app_pid" || { cat "$work/$name.log"; fail "$name: exit status"; }
  app_pid=""
  [ -z "$(grep -v '^$' "$work/$name.log")" ] || { cat "$work/$name.log"; fail "$name: the program wrote messages"; }

  [ -f "$home/cfg/porumera/plm.cfg" ] || fail "$name: no plm.cfg in XDG_CONFIG_HOME"
  [ "$(grep -cE '^[XYWH]=-?[0-9]+' "$home/cfg/porumera/plm.cfg")" -eq 6 ] || fail "$name: plm.cfg"
  grep -q "^W=640.\?$" "$home/cfg/porumera/plm.cfg" || { cat "$home/cfg/porumera/plm.cfg"; fail "$name: plm.cfg lacks the width"; }
  [ ! -e "$ro/bin/plm.cfg" ] || fail "$name: wrote into the read-only folder"
  echo "$name: started, stamped, saved, ended; plm.cfg in XDG_CONFIG_HOME"
}

journey prefix "$work/prefix" "$work/pictures/photo.bmp"
# As a file manager passes it: a file:// URL opens like the path.
journey deb "$work/deb/usr" "file://$work/pictures/photo.bmp" $'[MainWindow]\nX=0\nY=0\n[ToolBox]\nX=40\nY=300\n'
# The installed tree as it is after `cmake --install`, writable, run by whoever runs this test
# (root on a build machine, for whom every folder is writable): plm.cfg goes to the XDG config
# folder all the same, never beside the installed executable.
home=$work/home-writable
mkdir -p "$home" && mkdir -m 700 "$home/run"
[ -w "$work/prefix/bin" ] || fail "the installed bin/ should be writable for this run"
env HOME="$home" XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
  DISPLAY="$DISPLAY" "$work/prefix/bin/porumera" >"$work/writable.log" 2>&1 &
app_pid=$!
main=$(find_window "ぽるめら - ") || { cat "$work/writable.log"; fail "writable: main window"; }
gone "バージョン情報" || fail "writable: the splash stays"
eval "$(xdotool getwindowgeometry --shell "$main")"
# Beside the palette, which the first start puts at the screen's top left.
xdotool mousemove $((X + 440)) $((Y + 250)) click 3
sleep 0.4
xdotool key x
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
wait "$app_pid" || { cat "$work/writable.log"; fail "writable: exit status"; }
app_pid=""
[ ! -e "$work/prefix/bin/plm.cfg" ] || fail "writable: plm.cfg written beside the installed executable"
[ -f "$home/cfg/porumera/plm.cfg" ] || fail "writable: no plm.cfg in XDG_CONFIG_HOME"
echo "writable installed tree ($(id -un)): plm.cfg in XDG_CONFIG_HOME, none beside the executable"
echo "install test passed"
