#!/usr/bin/env bash
# Installs the Debian packages Brix builds, tests and benchmarks with.
# Idempotent: installs only what is missing, and says nothing when all is there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  liblua5.4-dev nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libzip-dev zlib1g-dev libzstd-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx-light curl
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth
  libspdlog-dev python3 python3-ahocorasick libhyperscan-dev love
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The distribution's nginx unit must not hold port 80 or a pid file the tests would trip over.
if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now nginx >/dev/null 2>&1 || true; fi
$SUDO service nginx stop >/dev/null 2>&1 || true
echo "setup: done"
