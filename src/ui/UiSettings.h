#pragma once
// Product settings of the UI widgets. The support address the support button opens is empty by
// default; a product build sets it (for example through -DBRIX_SUPPORT_URL="https://...").
namespace brix::ui_settings {

#ifndef BRIX_SUPPORT_URL
#define BRIX_SUPPORT_URL ""
#endif

inline constexpr const char* kSupportUrl = BRIX_SUPPORT_URL;

}  // namespace brix::ui_settings
