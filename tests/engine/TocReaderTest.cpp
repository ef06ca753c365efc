/*
 * Compares ReadUsualToc, which reads tables of contents of the usual shape, with a reference built
 * on nlohmann::json. For accepted texts both must give the same name, dependencies and assets, so
 * the reference in FromDocument defines what is right. For the rest, malformed or merely unusual,
 * ReadUsualToc must return nothing rather than a partial result.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/bundle/TocReader.h"

using engine::ReadUsualToc;
using engine::TocText;

namespace {

// What the document reader takes from a table of contents of the usual shape.
TocText FromDocument(std::string_view text) {
  // Throws on malformed text, as the lookups with at() do on a missing key, so a bad entry among
  // the accepted cases fails its test.
  const auto toc = nlohmann::json::parse(text);
  TocText out;
  out.name = toc.at("name").get<std::string>();
  if (auto d = toc.find("dependencies"); d != toc.end())
    out.dependencies = d->get<std::vector<std::string>>();
  for (const auto& [path, a] : toc.at("assets").items()) {
    auto& asset = out.assets[path];
    asset.kind = a.at("kind").get<std::string>();
    asset.entry = a.at("entry").get<std::string>();
    // The meta is kept as the text that dump() writes, not as it stood in the file: without
    // spaces, with keys sorted, the last of duplicate keys kept and 1e3 written as 1000.0.
    // ReadUsualToc has to match that text exactly. A null meta is treated like an absent one.
    if (auto m = a.find("meta"); m != a.end() && !m->is_null()) asset.meta = m->dump();
  }
  return out;
}

TEST(TocReaderTest, ReadsTheUsualShapeAsTheDocumentReaderDoes) {
  // These vary what the shape leaves open: key order, white space, escapes, raw UTF-8 and unknown
  // keys. Inside a meta even a repeated key is accepted, and the numbers reach both ends of the
  // 64-bit range. The "name" nested in "version" must not be taken for the bundle's own.
  const char* cases[] = {
      R"({"name": "ui", "dependencies": ["common", "fonts"], "assets": {}})",
      R"({"assets": {"B": {"kind": "TextAsset", "entry": "b.txt"}, "A": {"entry": "a.txt", "kind": "Sprite",
          "meta": {"rect": [0, 0, 4.5, 1e3], "pivot": [0.5, -1], "name": "\u00e9\u4e2d", "n": null,
                   "deep": [[{"x": true}], {"y": [false, 18446744073709551615, -9223372036854775808]}],
                   "rect": [1, 2, 3, 4]}}},
         "name": "b"})",
      // Keys it does not know are passed over, whatever they hold; a null meta is none.
      R"({"name": "c", "version": {"a": [1, {"b": []}], "name": 3}, "assets": {"X": {"kind": "Font",
          "entry": "x.ttf", "extra": [[{}]], "meta": null}}, "tail": "t"})",
      R"({"name": "d", "assets": {"S": {"kind": "SoundClip", "entry": "s.ogg", "meta": 7}}})",
      // As the content tool writes it, and the same with keys in another order.
      ("{\n\t\"name\": \"b0\",\n\t\"dependencies\": [],\n\t\"assets\": {\n"
       "\t\t\"T/A\": {\n\t\t\t\"kind\": \"TextAsset\",\n\t\t\t\"entry\": \"T/A.json\"\n\t\t},\r\n"
       "\t\t\"T/B\": {\"kind\": \"Font\", \"entry\": \"b.ttf\"}\n\t}\n}\n"),
      R"({"assets": {"A": {"entry": "a.txt", "kind": "TextAsset"}}, "dependencies": ["x", "y"], "name": "e"})",
      // Escapes and bytes beyond ASCII in names and paths.
      R"({"name": "f\"\u0041\\", "dependencies": ["c\/d", "\t"], "assets": {"\u00e9/\n": {"kind": "TextAsset",
          "entry": "x\u4e2d.txt"}, "g\u00e9": {"kind": "TextAsset", "entry": "\ud83d\ude00"}}})",
      R"({"name": "a\\b\/c", "assets": {"\u0041": {"kind": "TextAsset", "entry": "\\"}}})",
      ("{\"name\": \"h\u00e9\xc3\xa9\", \"assets\": {\"\xe4\xb8\xad\": {\"kind\": \"TextAsset\", \"entry\": "
       "\"\x7f\"}}}"),
  };
  for (const char* text : cases) {
    auto read = ReadUsualToc(text);
    // Stops the test here, since the checks below dereference the result.
    ASSERT_TRUE(read) << text;
    const TocText expected = FromDocument(text);
    EXPECT_EQ(read->name, expected.name) << text;
    EXPECT_EQ(read->dependencies, expected.dependencies) << text;
    // Equal sizes, together with each expected path being found below, prove that the two sets of
    // paths are the same.
    ASSERT_EQ(read->assets.size(), expected.assets.size()) << text;
    for (const auto& [path, a] : expected.assets) {
      ASSERT_TRUE(read->assets.count(path)) << path;
      EXPECT_EQ(read->assets.at(path).kind, a.kind) << path;
      EXPECT_EQ(read->assets.at(path).entry, a.entry) << path;
      EXPECT_EQ(read->assets.at(path).meta, a.meta) << path;
    }
  }
}

TEST(TocReaderTest, LeavesEverythingElseToTheDocumentReader) {
  // Several of these are valid JSON that nlohmann::json would parse: a missing or mistyped field,
  // or a known key given twice, for which it would keep the last value. A repeated key is refused
  // at the top level, among the asset paths and within an asset, in contrast to one inside a meta.
  // Others break off early, have a stray comma or carry text after the closing brace.
  const char* cases[] = {
      "",
      "not json",
      R"({"name": "a", "assets": {}} trailing)",
      R"([{"name": "a", "assets": {}}])",
      R"({"assets": {}})",
      R"({"name": "a"})",
      R"({"name": 3, "assets": {}})",
      R"({"name": "a", "name": "b", "assets": {}})",
      R"({"name": "a", "dependencies": "common", "assets": {}})",
      R"({"name": "a", "dependencies": ["common", 3], "assets": {}})",
      R"({"name": "a", "dependencies": [["common"]], "assets": {}})",
      R"({"name": "a", "dependencies": null, "assets": {}})",
      R"({"name": "a", "assets": [{"kind": "TextAsset", "entry": "a.txt"}]})",
      R"({"name": "a", "assets": null})",
      R"({"name": "a", "assets": {"A": "a.txt"}})",
      R"({"name": "a", "assets": {"A": {"entry": "a.txt"}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset"}}})",
      R"({"name": "a", "assets": {"A": {"kind": 1, "entry": "a.txt"}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": ["a.txt"]}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": "a.txt", "entry": "b.txt"}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": "a.txt", "meta": 1, "meta": 2}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": "a.txt"},
                                  "A": {"kind": "TextAsset", "entry": "b.txt"}}})",
      R"({"name": "a", "assets": {}, })",
      R"({"name": "a", "dependencies": [], "dependencies": [], "assets": {}})",
      R"({"name": "a", "assets": {}, "assets": {}})",
      R"({"name": "a", "dependencies": ["x",], "assets": {}})",
      R"({"name": "a", "dependencies": [,], "assets": {}})",
      R"({"name": "a", "assets": {"A": {}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": "a.txt",}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "kind": "Font", "entry": "a.txt"}}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": "a.txt"}})",
      R"({"name": "a, "assets": {}})",
      R"({"name": "a", "assets": {"A": {"kind": "TextAsset", "entry": "a)",
      "{\"name\": \"a\tb\", \"assets\": {}}",  // a control character inside a string
      "{\"name\": \"\xc3\", \"assets\": {}}",  // not UTF-8
  };
  // The empty result is the whole answer: no reason is given and nothing is thrown.
  for (const char* text : cases) EXPECT_FALSE(ReadUsualToc(text)) << text;
}

}  // namespace
