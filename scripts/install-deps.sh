#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, running and
# testing the viewer. Does nothing when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libgtest-dev
  nodejs npm
  # fuzz targets: clang with libFuzzer and its sanitizer runtimes
  clang libclang-rt-14-dev
  # executable resources
  binutils-mingw-w64-x86-64 librsvg2-bin
  # tests: a real X server, window manager, input, inspection, screenshots, fonts
  xvfb xauth openbox xdotool x11-utils xclip imagemagick fonts-noto-cjk python3
  chromium
)

missing=()
for p in "${packages[@]}"; do
  # node may come from elsewhere than Debian's nodejs package
  if [[ $p == nodejs || $p == npm ]] && command -v "${p/nodejs/node}" >/dev/null; then continue; fi
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""; [[ $(id -u) == 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Page dependencies, exactly as the lock file has them.
if [[ -f frontend/package-lock.json ]]; then
  stamp=frontend/node_modules/.package-lock.json
  if [[ ! -f $stamp || frontend/package-lock.json -nt $stamp ]]; then
    (cd frontend && npm ci --no-audit --no-fund)
  fi
fi
