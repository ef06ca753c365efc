#pragma once
// "Did you mean" for names a user typed: a template's field or component kind, a script's member.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The candidates close to `wanted`, closest first (at most `most`): the same name in another
// case, a name one starts the other with, or a few letters apart. Empty when none is close.
std::vector<std::string> ClosestNames(std::string_view wanted, const std::vector<std::string>& candidates,
                                      size_t most = 3);

// "; did you mean 'a'?" or "; did you mean 'a' or 'b'?" for the closest names, "" for none.
std::string DidYouMean(std::string_view wanted, const std::vector<std::string>& candidates);

}  // namespace engine
