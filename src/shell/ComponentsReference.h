#pragma once
// The components reference: every component kind templates and scene files can use, with its
// kind id for scripts, its fields (type, default, allowed values, what it does) and a minimal
// template. `brix-player --components-reference` prints it; docs/components.md is its committed
// copy (bash scripts/api-reference.sh writes it again).
#include <string>

namespace brix {

// Markdown. Needs a running engine::App: each kind's defaults are read from a fresh component.
std::string ComponentsReference();

}  // namespace brix
