#!/usr/bin/env bash
# Shared set-up: installs the Debian packages the build needs (only when one is missing),
# then configures and builds the given CMake preset (default: "default"): every target of it,
# or only the target named second ("game": the program and the sample data).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
target="${2:-}"

packages=(build-essential cmake ninja-build pkg-config ccache zlib1g-dev libsdl2-dev libx11-dev libxext-dev xvfb
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
          imagemagick twolame mpg123 libmpg123-dev ffmpeg libsodium-dev)
# The rasterizer's side-by-side benchmark with Mesa's llvmpipe (skipped without it).
packages+=(libosmesa6-dev)
# The "fuzz" preset: clang with its sanitizer and libFuzzer runtimes, lld, the symbolizer.
packages+=(clang lld libclang-rt-dev llvm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The IRC tests' server. Debian's package starts no service where policy-rc.d forbids it, and
# nothing of ours starts it as one: the tests run their own on a free loopback port. Where it
# cannot be installed, those tests skip and say why.
rm -f .ngircd-unavailable
if ! command -v ngircd >/dev/null && ! [ -x /usr/sbin/ngircd ]; then
  echo "setup: installing ngircd"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  if ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ngircd &&
     ! { "${sudo_cmd[@]}" apt-get update -qq &&
         DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ngircd; }; then
    echo "apt-get could not install the Debian package ngircd" > .ngircd-unavailable
    echo "setup: ngircd could not be installed: the IRC server tests will be skipped"
  fi
fi

jobs=$(nproc)
# ccache keys with paths relative to the checkout and without the build folder's: a fresh
# checkout elsewhere reuses what an earlier one compiled (the three build trees need ~10 GB).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
# Extra configure options, e.g. OT2_CMAKE_ARGS="-DOT2_WERROR=ON" from test.sh.
cmake --preset "$preset" ${OT2_CMAKE_ARGS:-} >/dev/null
cmake --build --preset "$preset" -j "$jobs" ${target:+--target "$target"}
