// The English gloss of the shell's fixed messages: built messages keep their arguments, and every
// Chinese text the shell logs has its entry in the one table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "core/EnglishGloss.h"

namespace brix {
namespace {

TEST(EnglishGloss, ABuiltMessageGetsItsEnglishWithTheArgumentsItWasBuiltWith) {
  const struct {
    std::string message;
    std::optional<std::string> english;
  } cases[] = {
      {"Version 信息加载成功: 1.0.1", "version loaded: 1.0.1"},
      {"开始解压Bundle", "copying the bundles out of the package"},
      {"拷贝Bundle， /pkg/Bundles/ui -> /data/Bundles/ui",
       "copying bundle, /pkg/Bundles/ui -> /data/Bundles/ui"},
      // The English may put the arguments in another order.
      {"网络停滞(中断下载)：5 秒内只收到 100 字节: http://h/x",
       "the network stalled (download stopped): only 100 bytes in 5 seconds: http://h/x"},
      // Where one text begins another, each message finds its own.
      {"继续上次的下载: ui, 已有 12 字节", "resuming the last download: ui, 12 bytes there already"},
      {"继续上次的下载: ui", "resuming the last download: ui"},
      {"写入远程 Version 文件", "writing the server's version file"},
      {"写入远程 Version 文件失败: disk full", "the server's version file could not be written: disk full"},
      {"{0} 下载出错: {1}", "{0} download failed: {1}"},
      {"ui 下载出错: HTTP 404", "ui download failed: HTTP 404"},
      {"Bundle拷贝出错! boom\nat line 2", "bundle copy failed! boom\nat line 2"},
      // Not the shell's fixed messages: a text that only begins like one, a script's line, English.
      {"写入远程 Version 文件 and more", std::nullopt},
      {"[demo] 你好", std::nullopt},
      {"brix-player: scene Game", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EnglishGloss(c.message), c.english) << c.message;
}

TEST(EnglishGloss, EveryChineseTextTheShellLogsIsInTheTable) {
  namespace fs = std::filesystem;
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  // The first byte of a UTF-8 character of the CJK blocks and their punctuation.
  const std::regex chinese("[\xe3-\xe9\xef]");
  size_t seen = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(BRIX_SOURCE_DIR) / "src")) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(e.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      const auto code = line.find_first_not_of(" \t");
      if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
      if (line.find("DayOfWeek") != std::string::npos) continue;  // weekday names, not a message
      for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
        const std::string text = (*m)[1];
        if (!std::regex_search(text, chinese)) continue;
        ++seen;
        bool found = false;
        for (const auto& [original, english] : EnglishGlossTable())
          found = found || original.find(text) != std::string_view::npos;
        EXPECT_TRUE(found) << e.path().string() << ":" << n << ": \"" << text
                           << "\" has no English in core/EnglishGloss.cpp";
      }
    }
  }
  EXPECT_GT(seen, 50u);  // the scan found the shell's messages at all
}

}  // namespace
}  // namespace brix
