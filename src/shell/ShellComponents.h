#pragma once
namespace brix {
// Makes every component kind of the shell known to templates and scene files: the start-up and
// log file, the update screen, localized labels and screens, the login adapters, the script host.
// The player and the content tool call it once before reading content; safe to call again.
void RegisterShellComponents();
}  // namespace brix
