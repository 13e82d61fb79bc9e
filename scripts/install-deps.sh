#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quorvane needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev mold
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev curl libssl-dev openssl ca-certificates
  libsqlite3-dev sqlite3 zlib1g-dev libminizip-dev
  libcpp-httplib-dev libgumbo-dev libnss3-tools libicu-dev
  qt6-base-dev qt6-webengine-dev qt6-multimedia-dev qt6-svg-dev libgl-dev libxcb1-dev
  xvfb xauth python3 xxd coreutils tzdata procps iproute2
  libsystemd-dev dbus python3-dbusmock pulseaudio
  python3-aiosmtpd unzip python3-gi gir1.2-glib-2.0
  libreoffice-calc-nogui poppler-utils
  nlohmann-json3-dev chromium
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
