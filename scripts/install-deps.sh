#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and run Orvane.
#   scripts/install-deps.sh          build and run
#   scripts/install-deps.sh --test   also everything the tests need
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config nodejs npm
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libbrotli-dev brotli
  librsvg2-bin
  fonts-noto-core fonts-noto-color-emoji
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(googletest xvfb xauth xdotool imagemagick x11-utils poppler-utils
    webkit2gtk-driver chromium fonts-liberation2 libreoffice-calc-nogui dbus dbus-x11 gnome-keyring libsecret-tools ffmpeg libheif-examples
    cups-daemon cups-filters cups)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from elsewhere than Debian (a newer Node.js); only ask
# apt for them when the commands are missing.
filtered=()
for p in "${missing[@]}"; do
  case "$p" in
    nodejs) command -v node >/dev/null || filtered+=("$p") ;;
    npm) command -v npm >/dev/null || filtered+=("$p") ;;
    *) filtered+=("$p") ;;
  esac
done
if ((${#filtered[@]})); then
  echo "Installing: ${filtered[*]}"
  SUDO=""; [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update -q
  # No --no-install-recommends: WebKit's software GL driver comes as a recommendation.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${filtered[@]}"
fi

if [[ ! -d node_modules/playwright-core ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
