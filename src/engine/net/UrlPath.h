#pragma once
// Path text for a URL: a file name with a space, "#", "%" or non-ASCII letters still names that
// file on the server.
#include <string>
#include <string_view>

namespace engine {

// `path` with every byte but the unreserved characters of a URL (letters, digits, "-", ".", "_",
// "~") and "/" written as %XX: "Bundles/my ui" gives "Bundles/my%20ui".
std::string PercentEncodePath(std::string_view path);

}  // namespace engine
