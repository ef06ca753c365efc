/*
 * Forwards UTF-8 calls to one shared set of tables; the word list is converted to UTF-16, while
 * checked texts are scanned as UTF-8 directly.
 */
#include "filter/BadWordsDetection.h"

#include "engine/Log.h"
#include "filter/BadWordList.h"
#include "filter/Utf16Text.h"

namespace brix {

BadWordList& BadWordsDetection::Tables() {
  // Built on the first call, so before Init no word matches and Filter returns its text unchanged.
  static BadWordList tables;
  return tables;
}

void BadWordsDetection::Init(const std::vector<std::string>& badWords) {
  std::vector<std::u16string> words;
  words.reserve(badWords.size());
  for (const std::string& w : badWords) words.push_back(Utf8ToUtf16(w));
  Tables().Init(words);
}

bool BadWordsDetection::IsExistBadWords(std::string_view text) { return Tables().IsExistBadWordsUtf8(text); }

std::string BadWordsDetection::Filter(std::string_view text, char16_t mask) {
  // Passed on, a surrogate mask would be written as U+FFFD for each masked code unit.
  if (mask >= 0xD800 && mask <= 0xDFFF) {
    engine::Log::WarningF("BadWordsDetection.Filter: mask U+{0:X4} is a lone surrogate, using '*'",
                          int(mask));
    mask = u'*';
  }
  return Tables().FilterUtf8(text, mask);
}

}  // namespace brix
