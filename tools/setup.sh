#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (or macOS with Homebrew).
# Idempotent: a second run finds everything and installs nothing.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

if [ "$(uname -s)" = Darwin ]; then
    # macOS: Homebrew has SDL3 and the test libraries.
    command -v brew >/dev/null || { echo "setup: Homebrew is needed on macOS" >&2; exit 1; }
    brew list --versions cmake ninja pkg-config sdl3 googletest google-benchmark >/dev/null 2>&1 ||
        brew install cmake ninja pkg-config sdl3 googletest google-benchmark
    exit 0
fi

packages=(g++ make cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev zlib1g-dev libpng-dev zip iproute2)
sdl_build_deps=(dpkg-dev libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev
                libxss-dev libxtst-dev libasound2-dev libpulse-dev libudev-dev libdbus-1-dev)

missing=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in "${packages[@]}"; do have_pkg "$p" || missing+=("$p"); done

sdl_found() {
    pkg-config --atleast-version=3.2 sdl3 2>/dev/null && return 0
    for d in /usr/local/lib/cmake/SDL3 /usr/lib/x86_64-linux-gnu/cmake/SDL3 /usr/lib/cmake/SDL3; do
        [ -f "$d/SDL3Config.cmake" ] && return 0
    done
    return 1
}
need_sdl=0
sdl_found || need_sdl=1
if [ "$need_sdl" = 1 ]; then
    for p in "${sdl_build_deps[@]}"; do have_pkg "$p" || missing+=("$p"); done
fi

export DEBIAN_FRONTEND=noninteractive
updated=0
if [ "${#missing[@]}" -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $SUDO apt-get update -qq
    updated=1
    $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "$need_sdl" = 1 ]; then
    echo "setup: building SDL3 from Debian 13's source package"
    # The mirror the system's own apt sources use; no host name is written here.
    mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1 || true)
    [ -n "$mirror" ] || mirror=$(awk '$1=="deb" && $0 !~ /security/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
    [ -n "$mirror" ] || { echo "setup: no apt mirror found in the apt sources" >&2; exit 1; }
    list=/etc/apt/sources.list.d/velmora-sdl3-src.sources
    if [ ! -f "$list" ]; then
        printf 'Types: deb-src\nURIs: %s\nSuites: trixie\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$mirror" |
            $SUDO tee "$list" >/dev/null
        updated=0
    fi
    [ "$updated" = 1 ] || $SUDO apt-get update -qq
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && apt-get source -qq --download-only libsdl3 && tar xf libsdl3_*.orig.tar.*)
    src=$(ls -d "$work"/SDL3-*/ | head -1)
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
        -DSDL_X11=ON -DSDL_ALSA=ON -DSDL_PULSEAUDIO=ON -DSDL_HIDAPI=ON -DSDL_LIBUDEV=ON \
        -DCMAKE_INSTALL_PREFIX=/usr/local >/dev/null
    cmake --build "$work/build" >/dev/null
    $SUDO cmake --install "$work/build" >/dev/null
    $SUDO ldconfig
    echo "setup: SDL3 $(pkg-config --modversion sdl3 2>/dev/null || echo installed)"
fi
