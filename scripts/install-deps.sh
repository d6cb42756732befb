#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12.
# Idempotent and quiet: does nothing when every tool is already present.
#   install-deps.sh          the build, the tests and the demo
#   install-deps.sh --guest  also the emulated guest's tools (for hosts that
#                            run no 32-bit code: scripts/guest-session.sh);
#                            its kernel is unpacked into the build tree there
set -euo pipefail

need=()
guest=()
if [ "${1:-}" = --guest ]; then
  guest=(qemu-system-x86 busybox-static zstd)
fi
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Wine's 32-bit X11 driver reads the monitors' layout through RandR (and
# Xinerama); without their 32-bit libraries a 32-bit program sees one
# monitor as large as the whole X screen.
for p in cmake g++ make clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev \
         g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686 \
         g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 \
         wine wine32:i386 libxrandr2:i386 libxinerama1:i386 wine64 xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils fonts-wqy-zenhei python3 python3-pefile unzip libpng-dev \
         libdeflate-dev libjpeg62-turbo-dev libwebp-dev libtiff6 zlib1g-dev libjpeg-turbo-progs webp \
         chromium python3-websocket imagemagick fonts-dejavu-core \
         qemu-user musl-tools wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 \
         libclang-rt-14-dev-wasm32 lld-14 binaryen nasm file patch xz-utils dpkg-dev "${guest[@]}"; do
  have_pkg "$p" || need+=("$p")
done
# Node.js runs the other diff tools the tests hold ours against; any node on
# the PATH will do.
have_cmd node && have_cmd npm || need+=(nodejs npm)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${need[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
