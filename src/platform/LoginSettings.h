#pragma once
// Product settings of the sign-in kits: the Google web client id, the KuaiBao game id and the
// TapTap client credentials. Empty by default; a product build sets them (for example through
// -DBRIX_GOOGLE_WEB_CLIENT_ID=...). Credentials are never written to the log.
namespace brix::login_settings {

#ifndef BRIX_GOOGLE_WEB_CLIENT_ID
#define BRIX_GOOGLE_WEB_CLIENT_ID ""
#endif
#ifndef BRIX_KUAIBAO_GAME_ID
#define BRIX_KUAIBAO_GAME_ID ""
#endif
#ifndef BRIX_TAPTAP_CLIENT_ID
#define BRIX_TAPTAP_CLIENT_ID ""
#endif
#ifndef BRIX_TAPTAP_CLIENT_TOKEN
#define BRIX_TAPTAP_CLIENT_TOKEN ""
#endif

inline constexpr const char* kGoogleWebClientId = BRIX_GOOGLE_WEB_CLIENT_ID;
inline constexpr const char* kKuaiBaoGameId = BRIX_KUAIBAO_GAME_ID;
inline constexpr const char* kTapTapClientId = BRIX_TAPTAP_CLIENT_ID;
inline constexpr const char* kTapTapClientToken = BRIX_TAPTAP_CLIENT_TOKEN;

}  // namespace brix::login_settings
