// Names that must stay distinct files on case-insensitive and normalising file systems, and the
// URL form of a file name.
#include <gtest/gtest.h>

#include "engine/PortableNames.h"
#include "engine/net/UrlPath.h"

namespace engine {

// Each component of a path is judged by itself, without regard to case: a device name is refused
// with extensions after it too, as in "Bundles/aux.tar.gz". Only the digits 1 to 9 make COM and
// LPT reserved here, so "COM0" and "LPT10" pass.
TEST(PortableNames, DeviceNamesTrailingDotsAndSpacesAndForbiddenCharactersAreRefused) {
  const std::pair<std::string, bool> cases[] = {
      {"ui", true},          {"Bundles/sub/b.bundle", true},
      {"caf\xc3\xa9", true}, {"console", true},
      {"COM0", true},        {"LPT10", true},
      {".hidden", true},     {"a.b.c", true},
      {"CON", false},        {"con", false},
      {"NUL.txt", false},    {"Bundles/aux.tar.gz", false},
      {"com1", false},       {"LPT9.x", false},
      {"prn ", false},       {"ui.", false},
      {"ui ", false},        {"sub./x", false},
      {"a<b", false},        {"a|b", false},
      {"a?b", false},        {"a*b", false},
      {"a\"b", false},       {"a\tb", false},
      {"\xc3", false},  // cut UTF-8
  };
  for (const auto& [path, portable] : cases) EXPECT_EQ(IsPortablePath(path), portable) << path;
}

TEST(PortableNames, NamesOneFileSystemTakesForOneClash) {
  // The same visible name in two byte forms: one precomposed U+00E9, or a plain e followed by the
  // combining accent U+0301.
  const std::string nfc = "Bundles/caf\xc3\xa9", nfd = "Bundles/cafe\xcc\x81";
  struct Case {
    std::vector<std::string> names;
    std::optional<std::pair<std::string, std::string>> clash;
  };
  // The clash comes back in the order of the input, spelled as given. A name also clashes with a
  // directory on another path: "a" cannot be a file beside "A/b". Directories that differ only in
  // case are no clash while their contents differ, as "sub/x" and "SUB/y" show.
  const Case cases[] = {
      {{"ui", "UI"}, std::pair<std::string, std::string>{"ui", "UI"}},
      {{"Bundles/version.json", "Bundles/Version.json"},
       std::pair<std::string, std::string>{"Bundles/version.json", "Bundles/Version.json"}},
      {{nfc, nfd}, std::pair{nfc, nfd}},
      {{"a", "A/b"}, std::pair<std::string, std::string>{"a", "A/b"}},
      {{"x/a/b", "X/A"}, std::pair<std::string, std::string>{"x/a/b", "X/A"}},
      {{"Stra\xc3\x9f"
        "e",
        "STRASSE"},
       std::pair<std::string, std::string>{"Stra\xc3\x9f"
                                           "e",
                                           "STRASSE"}},
      {{"ui", "ui2", "sub/x", "SUB/y", "a.b", "a_b"}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PortableClash(c.names), c.clash) << c.names[0];
  }
  EXPECT_EQ(PortableKey(nfd), PortableKey(nfc));
}

TEST(UrlPath, EveryByteButTheUnreservedOnesAndSlashesIsPercentEncoded) {
  EXPECT_EQ(PercentEncodePath("Bundles/ui"), "Bundles/ui");
  EXPECT_EQ(PercentEncodePath("Bundles/my ui"), "Bundles/my%20ui");
  EXPECT_EQ(PercentEncodePath("a#b?c%d+e&f"), "a%23b%3Fc%25d%2Be%26f");
  // A character beyond ASCII is encoded byte by byte, so the two UTF-8 bytes of U+00E9 become
  // %C3%A9, in upper-case hex.
  EXPECT_EQ(PercentEncodePath("caf\xc3\xa9/1.0.0~x-y_z"), "caf%C3%A9/1.0.0~x-y_z");
}

}  // namespace engine
