#pragma once
// The shell's fixed log messages are written in Chinese, and peers and tools read them that way
// in the log file. For a developer who reads English the console shows each with its English
// gloss; this is the one table of them, text (with its "{0}" placeholders) -> English.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brix {

// Every fixed message of the shell and its English, in the order they are tried: where one
// message is the beginning of another, the longer comes first.
const std::vector<std::pair<std::string_view, std::string_view>>& EnglishGlossTable();

// The English of a logged message: the table's text whose literal parts it matches, with the
// arguments the message was built with put into the English; none for any other message.
std::optional<std::string> EnglishGloss(std::string_view message);

}  // namespace brix
