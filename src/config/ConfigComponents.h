#pragma once
// Makes the configuration folder's component kinds (AutoLanguage, AutoLanguageKey,
// BrixUIManager, BrixLanguageUI) known to the component registry, so templates and scene files
// can hold them. Safe to call more than once; call it before such templates are read.
namespace brix {

void RegisterConfigComponents();

}  // namespace brix
