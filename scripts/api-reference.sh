#!/usr/bin/env bash
# Writes the committed script API reference again from the binding: docs/script-api.md and the
# definitions for Lua language servers, docs/brix-api.lua; and the component kinds' reference from
# the component registry, docs/components.md. Run it after changing what scripts see
# (a test fails until the committed copies match the binding).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BRIX_BUILD_DIR:-build/release}
cmake --build "$build" --target brix-player >/dev/null
player="$build/apps/brix-player"
"$player" --api-reference >docs/script-api.md
"$player" --api-reference --format lua >docs/brix-api.lua
"$player" --components-reference >docs/components.md
echo "wrote docs/script-api.md, docs/brix-api.lua and docs/components.md"
