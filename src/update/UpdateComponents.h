#pragma once
namespace brix {
// Makes the update's component kinds (BrixVersionManager, BrixVersionManagerUI) known to templates
// and scene files. Safe to call more than once.
void RegisterUpdateComponents();
}  // namespace brix
