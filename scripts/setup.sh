#!/usr/bin/env bash
# Installs, from Debian packages and only when missing, everything the build
# and the tests need. Run as root (or with sudo) on Debian 12.
#   scripts/setup.sh          install what is missing
#   scripts/setup.sh --check  say what is missing; exit 1 if anything is
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  # the window tools (Qt 6) and the desktop services over D-Bus (sd-bus);
  # the SVG plugins draw the programs' icons and the themes' pictures
  qt6-base-dev libsystemd-dev libqt6svg6
  # the image browser's MD5 digest (libcrypto)
  libssl-dev
  # the launcher's web fetcher (HTTPS with certificate checks)
  libcurl4-openssl-dev
  # the media layer: decoding, resampling and encoding audio; sound output
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libasound2-dev
  # libFuzzer targets (scripts/fuzz.sh, the fuzz suite of .ci/run)
  clang libclang-rt-14-dev
  # programs nobody here wrote, used by the tests to check our output
  xorriso genisoimage udftools udfclient libcdio-utils p7zip-full bchunk cdrdao
  crudini dbus-daemon libxml2-utils xmlstarlet openssl libc-bin vcdimager ffmpeg python3-pycdlib python3-pycryptodome dvdauthor lsdvd
  python3-libdiscid
  cuetools nrg2iso ccd2iso mdf2iso iat dmg2img
  flac vorbis-tools opus-tools mp3val mpg123
  # the benchmark scripts' times and peak memory (/usr/bin/time)
  time
  # the engine library's checks: exported names, ABI baseline, record layouts, the Python host
  binutils abigail-tools dwarves gdb python3
  # the peer label: the drive layer in QEMU guests against QEMU's own CD/DVD-ROM
  qemu-system-x86 linux-image-amd64 busybox-static cpio kmod
  # the console burner run in a terminal
  tmux
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ "${1:-}" == "--check" ]]; then
  if ((${#missing[@]})); then
    echo "missing: ${missing[*]}"
    exit 1
  fi
  exit 0
fi

((${#missing[@]})) || exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
