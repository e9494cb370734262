#!/usr/bin/env bash
# Installs, through apt, whatever the build and the tests need and is not present yet.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache git patch clang-format
  clang libclang-rt-14-dev llvm
  juce-modules-source lv2-dev libexpat1-dev libhwy-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libgl-dev
  xvfb xauth x11-apps imagemagick
  # make package (dpkg-shlibdeps; file, with which CPack finds the binaries), the package
  # test (lintian) and the LV2 metadata test (sord_validate, run by lv2-dev's lv2_validate).
  dpkg-dev file lintian sordi
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
