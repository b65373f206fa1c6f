#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-pil socat lrzsz
  libcairo2-dev libpango1.0-dev fonts-ipafont-gothic imagemagick
  libsqlite3-dev sqlite3 libpg-query-dev
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql postgresql postgresql-client libpq-dev
  libssl-dev openssl
  barcode zint libzint-dev libzbar-dev libzxing-dev
  libemf-dev zbar-tools librsvg2-bin emf2svg
  libgcab-dev gcab cabextract
  libclang-rt-14-dev
  libsdl2-dev xvfb xdotool x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
