#include "engine/Suggest.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Edits (insert, delete, replace, swap of neighbours) between two names.
size_t Distance(const std::string& a, const std::string& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
  for (size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[n][m];
}

}  // namespace

std::vector<std::string> ClosestNames(std::string_view wanted, const std::vector<std::string>& candidates,
                                      size_t most) {
  const std::string w = Lower(wanted);
  if (w.empty()) return {};
  // A third of the name's letters may differ (at least one); a name the other starts with is
  // close too (LoadInteger for LoadInt), as long as it is not a mere letter or two.
  const size_t allowed = std::max<size_t>(1, w.size() / 3);
  // The same name in another case is what was meant.
  std::vector<std::string> sameLetters;
  for (const std::string& c : candidates)
    if (c != wanted && Lower(c) == w) sameLetters.push_back(c);
  if (!sameLetters.empty()) return sameLetters;
  std::vector<std::pair<size_t, std::string>> scored;
  for (const std::string& c : candidates) {
    if (c == wanted) continue;
    const std::string l = Lower(c);
    size_t score = Distance(w, l);
    const bool prefix = std::min(w.size(), l.size()) >= 3 && (w.rfind(l, 0) == 0 || l.rfind(w, 0) == 0);
    if (score > allowed && !prefix) continue;
    if (prefix) score = std::min(score, allowed);
    scored.emplace_back(score, c);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& [score, name] : scored) {
    if (out.size() == most) break;
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  }
  return out;
}

std::string DidYouMean(std::string_view wanted, const std::vector<std::string>& candidates) {
  const std::vector<std::string> close = ClosestNames(wanted, candidates);
  if (close.empty()) return {};
  std::string out = "; did you mean ";
  for (size_t i = 0; i < close.size(); ++i) {
    if (i) out += i + 1 == close.size() ? " or " : ", ";
    out += "'" + close[i] + "'";
  }
  return out + "?";
}

}  // namespace engine
