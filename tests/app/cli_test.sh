#!/usr/bin/env bash
# The real executable in a plain terminal: no display, no Wayland, no Qt platform chosen.
# --help and --version print and exit 0, an unknown option prints the usage on standard error
# and exits 2, --check-plugins works without a display too. Its texts are in the language
# asked for: ja (LANGUAGE=ja) or en (LANGUAGE=en); a locale of its own language chooses it too.
# Usage: cli_test.sh PORUMERA [ja|en]
set -euo pipefail
exe=$1
lang=${2:-ja}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
run() {  # args... -> $work/out, $work/err, $status
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LANGUAGE="$lang" LC_ALL=C.UTF-8 HOME="$work" \
    "$exe" "$@" >"$work/out" 2>"$work/err"
  status=$?
  set -e
}
# The texts checked, in each language (the folder names are the test's own).
case $lang in
  ja)
    usage_line='使い方: porumera \[画像ファイル\]'
    bad_line='porumera: 不明なオプションです: --no-such-option'
    missing_user_folder="プラグインフォルダー「$work/.local/share/porumera/plugin/」: ありません"
    link_refused='（上書きするには --force）: sample-plugin-tool2.dat$'
    check_lines=("プラグインフォルダー「$work/プラグイン/」"
                 "「日本語.plp」: パレットの 3 ページ目に追加されます (最大 8 ページ)"
                 "  ツール 1: D1 \"表紙\" 「表紙.dat」、T1=0 M1=0 W1=200 H1=200")
    own_locale=ja_JP.UTF-8 ;;
  en)
    usage_line='Usage: porumera \[picture\]'
    bad_line='porumera: unknown option: --no-such-option'
    missing_user_folder="Plug-in folder \"$work/.local/share/porumera/plugin/\": not there"
    link_refused='(--force to replace them): sample-plugin-tool2.dat$'
    check_lines=("Plug-in folder \"$work/プラグイン/\""
                 "\"日本語.plp\": added as page 3 of the palette (at most 8 pages)"
                 "  Tool 1: D1 \"表紙\" \"表紙.dat\", T1=0 M1=0 W1=200 H1=200")
    own_locale=de_DE.UTF-8 ;;
  *) fail "no such language: $lang" ;;
esac

run --help
[ "$status" -eq 0 ] || fail "--help exits $status"
head -n 1 "$work/out" | grep -qx "$usage_line" || { cat "$work/out"; fail "--help text"; }
[ ! -s "$work/err" ] || { cat "$work/err"; fail "--help wrote to standard error"; }
# Without LANGUAGE, the locale's own language decides (Japanese, else English).
env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG="$own_locale" "$exe" --help 2>&1 | head -n 1 \
  | grep -qx "$usage_line" || fail "--help in the locale $own_locale"

run --version
[ "$status" -eq 0 ] || fail "--version exits $status"
grep -qx 'ぽるめら (porumera) [0-9][0-9.]*' "$work/out" || { cat "$work/out"; fail "--version text"; }

run --no-such-option
[ "$status" -eq 2 ] || fail "an unknown option exits $status"
[ ! -s "$work/out" ] || fail "an unknown option wrote to standard output"
head -n 1 "$work/err" | grep -qx "$bad_line" || { cat "$work/err"; fail "bad option text"; }
grep -qx "$usage_line" "$work/err" || fail "no usage on standard error"

run --check-plugins "$work/none"
[ "$status" -eq 2 ] || { cat "$work/out" "$work/err"; fail "--check-plugins on a missing folder exits $status"; }
run --check-plugins
[ "$status" -eq 0 ] || { cat "$work/out" "$work/err"; fail "--check-plugins exits $status"; }
grep -qxF "$missing_user_folder" "$work/out" \
  || { cat "$work/out"; fail "--check-plugins does not name the user's folder"; }
# The maker never writes through a link in OUTPUT: without --force the link is a file in the
# way (status 3), with it the link itself is replaced; the file it led to stays as it was. Only
# the maker's own words reach the terminal.
sample=$(dirname "$exe")/sample-plugin
mkdir -p "$work/plugins"
echo "the user's own" >"$work/mine"
ln -s "$work/mine" "$work/plugins/sample-plugin-tool2.dat"
run --make-plugin "$sample" "$work/plugins"
[ "$status" -eq 3 ] || { cat "$work/err"; fail "--make-plugin over a link exits $status"; }
grep -q "$link_refused" "$work/err" || { cat "$work/err"; fail "the link is not named"; }
[ "$(ls "$work/plugins")" = sample-plugin-tool2.dat ] || { ls -a "$work/plugins"; fail "the refused run wrote"; }
run --make-plugin "$sample" "$work/plugins" --force
[ "$status" -eq 0 ] || { cat "$work/out" "$work/err"; fail "--make-plugin --force over a link exits $status"; }
[ ! -s "$work/err" ] || { cat "$work/err"; fail "--make-plugin wrote to standard error"; }
[ "$(cat "$work/mine")" = "the user's own" ] || fail "--force wrote through the link"
[ -f "$work/plugins/sample-plugin-tool2.dat" ] && [ ! -L "$work/plugins/sample-plugin-tool2.dat" ] \
  || fail "the link was not replaced by the new file"
[ "$(ls -A "$work/plugins" | wc -l)" -eq 8 ] || { ls -a "$work/plugins"; fail "not the eight files of a set"; }
# Names copied from a Windows archive, in Shift-JIS bytes (the folder's, the description's and a
# bitmap's), read as Japanese in the headings and lines.
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
plug="$work/$(sjis プラグイン)"
dat=$(dirname "$exe")/dat
mkdir -p "$plug"
cp "$dat/b0.dat" "$plug/page.dat"
cp "$dat/b1.dat" "$plug/$(sjis 表紙).dat"
for i in 2 3 4 5 6; do cp "$dat/b$i.dat" "$plug/t$i.dat"; done
{
  printf '[PLMPLUGIN]\r\nD0=page\r\nD1=%s\r\n' "$(sjis 表紙)"
  for i in 2 3 4 5 6; do printf 'D%d=t%d\r\n' "$i" "$i"; done
} >"$plug/$(sjis 日本語).plp"
run --check-plugins "$plug"
[ "$status" -eq 0 ] || { cat "$work/out" "$work/err"; fail "--check-plugins on the Shift-JIS folder exits $status"; }
for line in "${check_lines[@]}"; do
  grep -qxF "$line" "$work/out" || { cat "$work/out"; fail "--check-plugins lacks the line: $line"; }
done
echo "command line test passed ($lang)"
