#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-multimedia-dev qt6-translations-l10n libgl-dev
  libsqlite3-dev libsodium-dev libshp-dev
  libgif-dev libcurl4-openssl-dev libqscintilla2-qt6-dev libxlsxwriter-dev libzip-dev zlib1g-dev xdg-utils python3-openpyxl
  libgtest-dev libgmock-dev googletest libbenchmark-dev libmuparser-dev liblua5.4-dev python3-aiosmtpd
  python3-numpy python3-pandas python3-contourpy fonts-liberation xvfb xauth lrzsz socat poppler-utils dbus
  unixodbc unixodbc-dev odbc-postgresql postgresql  # central-database export and its test server
  chromium chromium-driver python3-selenium  # the browser walk of the web pages
  locales  # localedef builds the German and French locales the number round trips run under
  nginx-light apache2-utils  # bench/web_bench only
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
