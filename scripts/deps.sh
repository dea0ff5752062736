#!/usr/bin/env bash
# Installs the Debian packages that are missing, skipping those present.
#   scripts/deps.sh run    what building and running the program need (./run)
#   scripts/deps.sh test   that, plus what the tests, benchmarks, fuzzers and packaging need
#                          (./test; the default)
set -euo pipefail
profile=${1:-test}

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-translations-l10n qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
  libjpeg62-turbo-dev libpng-dev libwebp-dev libxcb1-dev
  libgif-dev libimagequant-dev
  fonts-ipafont-gothic
)
test_packages=(
  git
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  webp
  xvfb xauth xdotool x11-utils imagemagick libx11-dev libxtst-dev libxcomposite-dev strace gdb
  clang libclang-rt-14-dev
  dpkg-dev file desktop-file-utils appstream groff-base
  weston qt6-wayland
  acl attr
  openbox
  xclip wl-clipboard
  python3-pil
  lintian libimage-exiftool-perl
)

case $profile in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
