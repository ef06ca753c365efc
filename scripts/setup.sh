#!/usr/bin/env bash
# Installs the Debian packages Brix builds, tests and benchmarks with.
# Idempotent: installs only what is missing, and says nothing when all is there.
# With --arm64, also the arm64 cross build's: the cross compiler, qemu-aarch64 and the arm64
# libraries (a multiarch install; scripts/test-arm64.sh asks for it).
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

PACKAGES=(
  g++ cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format-14
  liblua5.4-dev nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libzip-dev zlib1g-dev libzstd-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nginx-light curl
  fonts-dejavu-core fonts-wqy-microhei
  xvfb xauth
  libspdlog-dev python3 python3-ahocorasick libhyperscan-dev love
  libutf8proc-dev
  nodejs chromium
)
# SDL stays out: the arm64 player is headless. Header-only and data packages (nlohmann-json) serve
# both architectures from the native install.
ARM64_PACKAGES=(
  g++-aarch64-linux-gnu qemu-user-static
  liblua5.4-dev:arm64 libssl-dev:arm64 libcurl4-openssl-dev:arm64 libzip-dev:arm64 zlib1g-dev:arm64
  libgtest-dev:arm64 libgmock-dev:arm64 libcpp-httplib-dev:arm64 libzstd-dev:arm64 libutf8proc-dev:arm64
)
if [ "${1:-}" = --arm64 ]; then
  PACKAGES+=("${ARM64_PACKAGES[@]}")
  dpkg --print-foreign-architectures | grep -qx arm64 || $SUDO dpkg --add-architecture arm64
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Some machines' Node.js carries its own npm; Debian's comes as a package of its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)
# The inspector's browser test drives Chromium through puppeteer-core, from the npm registry, at
# the version its lock file names.
npm_modules() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/inspector"
  [ -d "$dir/node_modules/puppeteer-core" ] && return 0
  echo "setup: installing the inspector test's npm packages"
  (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_modules
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The distribution's nginx unit must not hold port 80 or a pid file the tests would trip over.
if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now nginx >/dev/null 2>&1 || true; fi
$SUDO service nginx stop >/dev/null 2>&1 || true
npm_modules
echo "setup: done"
