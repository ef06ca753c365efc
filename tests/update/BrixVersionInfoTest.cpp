/*
 * Checks the version record that the update process compares and stores: how a dotted version
 * turns into numbers, which bundles an update has to fetch, and how the record is read from and
 * written to JSON. The tests build records with two small helpers or read them from JSON text,
 * then mostly compare whole values, so a changed field or key order shows up as a failure. They
 * share no state, and need neither a running engine nor a server.
 */
#include <gtest/gtest.h>

#include "update/BrixVersionInfo.h"

namespace brix {
namespace {
BrixVersionInfo V(const char* version) {
  BrixVersionInfo v;
  v.version = version;
  return v;
}
VersionBundleInfo B(const char* name, const char* md5, int64_t size = 1) { return {name, md5, size}; }
}  // namespace

TEST(BrixVersionInfo, VersionArithmetic) {
  struct Case {
    const char* version;
    int64_t longValue;  // -1: fails
    int major, minor;   // -99: fails
  };
  const Case cases[] = {
      {"0.2.03", 203, 0, 2},
      {"2.0.0.7", 200, 2, 0},
      {"1.24.05111613", 12405111613, 1, 24},
      {"0.1.10", 110, 0, 1},
      {"0.11.0", 110, 0, 11},
      {"1.2", -1, 1, 2},
      {"2", -1, 2, -99},
      {"1.x.3", -1, 1, -99},
      {"1..3", 13, 1, -99},  // the parts are joined before they are read
      {"99999999999.99999999999.1", -1, -99, -99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    BrixVersionInfo v = V(c.version);
    if (c.longValue >= 0) {
      EXPECT_EQ(v.GetVersionLong(), c.longValue);
    } else {
      EXPECT_ANY_THROW(v.GetVersionLong());
      EXPECT_ANY_THROW(v.GetVersionDigitArray());
    }
    if (c.major != -99)
      EXPECT_EQ(v.GetMajorVersion(), c.major);
    else
      EXPECT_ANY_THROW(v.GetMajorVersion());
    if (c.minor != -99)
      EXPECT_EQ(v.GetMinorVersion(), c.minor);
    else
      EXPECT_ANY_THROW(v.GetMinorVersion());
  }
  EXPECT_EQ(V("0.2.03").GetVersionDigitArray(), (std::vector<int32_t>{0, 2, 3}));
  // The joined number of 1..3 is 13, but its middle part alone is empty, so reading part by part
  // throws. The loop tries the digit array just for rows whose joined number fails, hence this
  // separate check.
  EXPECT_ANY_THROW(V("1..3").GetVersionDigitArray());
  EXPECT_ANY_THROW(BrixVersionInfo{}.GetVersionLong());
}

TEST(BrixVersionInfo, UpdateListHoldsNewAndChangedEntriesInRemoteOrder) {
  BrixVersionInfo local, remote;
  // With two local entries of one name the first decides; if the second one's MD5 counted,
  // Bundles/a would be listed as changed.
  local.bundles =
      std::vector{B("Bundles/a", "x"), B("Bundles/a", "ignored-second"), B("Bundles/only-local", "z")};
  // Bundles/a has size 999 here against 1 locally and is still not listed, because the size plays
  // no part in the comparison.
  remote.bundles = std::vector{B("Bundles/b", "y"), B("Bundles/a", "x", 999)};
  EXPECT_EQ(local.GetUpdateBundleInfo(remote), (std::vector{B("Bundles/b", "y")}));
  (*remote.bundles)[1].md5 = "X";
  // MD5 texts are compared with their case, so X differs from x, and the entry returned is the
  // remote one with its size of 999.
  EXPECT_EQ(local.GetUpdateBundleInfo(remote), (std::vector{B("Bundles/b", "y"), B("Bundles/a", "X", 999)}));
  EXPECT_EQ(BrixVersionInfo{}.GetUpdateBundleInfo(remote).size(), 2u);
  EXPECT_TRUE(local.GetUpdateBundleInfo(BrixVersionInfo{}).empty());
}

TEST(BrixVersionInfo, JsonRoundTripKeepsKeyOrderAndNones) {
  using T = JsonTraits<std::optional<BrixVersionInfo>>;
  auto v =
      T::Read(R"({"bundles":[{"size":5,"bundle_name":"Bundles/a","md5":"00"}],"extra":1,"version":"1.0.0"})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->version, "1.0.0");
  EXPECT_FALSE(v->asset_date);
  // Keys come out in a fixed order whatever the input's order was. The unknown key is dropped and
  // the absent date becomes null, while an absent sha256 or patch list is not written.
  EXPECT_EQ(
      T::Write(v),
      R"({"version":"1.0.0","asset_date":null,"askForUpdate":false,"bundles":[{"bundle_name":"Bundles/a","md5":"00","size":5}]})");
  EXPECT_EQ(T::Read(T::Write(v)), v);
  EXPECT_FALSE(T::Read("null"));
  EXPECT_THROW(T::Read("{not json"), JsonError);
  EXPECT_THROW(T::Read(R"({"askForUpdate":"yes"})"), JsonError);
  EXPECT_THROW(T::Read("[1]"), JsonError);
}

}  // namespace brix

namespace brix {
// An entry's patch list round-trips; a patch this reader cannot use is left out rather than
// refusing the file; and what an older reader sees (the list as an unknown key, ignored) is the
// same version with whole bundles only.
TEST(BrixVersionInfo, PatchListIsOptionalAndOlderReadersSeeWholeBundles) {
  using T = JsonTraits<std::optional<BrixVersionInfo>>;
  // Keeps the writer's key order and has no spaces, since the output is searched for this exact
  // text further down.
  const std::string patch =
      R"({"base_md5":"0123","base_sha256":"abcd","path":"Patches/0123/Bundles/a","size":7,"sha256":"ef01"})";
  const std::string text = R"({"version":"1.0.1","bundles":[{"bundle_name":"Bundles/a","md5":"00","size":50,)"
                           R"("sha256":"99","patches":[)" +
                           patch +
                           R"(,{"path":7},"x",{"base_md5":"1","path":"p","size":"big","sha256":"2"}]}]})";
  auto v = T::Read(text);
  ASSERT_TRUE(v);
  const auto& a = v->bundles->at(0);
  ASSERT_TRUE(a.patches);
  ASSERT_EQ(a.patches->size(), 1u);
  EXPECT_EQ(a.patches->at(0), (VersionPatchInfo{"0123", "abcd", "Patches/0123/Bundles/a", 7, "ef01"}));
  EXPECT_EQ(T::Read(T::Write(v)), v);
  EXPECT_NE(T::Write(v).find(R"("patches":[)" + patch + "]"), std::string::npos);
  // No list written when there was none: files without patches keep their exact form.
  EXPECT_EQ(T::Write(T::Read(R"({"version":"1","bundles":[{"bundle_name":"b","md5":"0","size":1}]})"))
                .find("patches"),
            std::string::npos);
  // A patch value that is not a list counts as no list, and the bundle itself is kept.
  EXPECT_FALSE(
      T::Read(R"({"bundles":[{"bundle_name":"b","patches":{"not":"a list"}}]})")->bundles->at(0).patches);

  std::string older = text;
  // The 9 characters are the word patches and its two quotes, so just the key is renamed and the
  // list under it stays.
  older.replace(older.find("\"patches\""), 9, "\"unknownKey\"");
  auto old = T::Read(older);
  ASSERT_TRUE(old);
  BrixVersionInfo withoutPatches = *v;
  withoutPatches.bundles->at(0).patches.reset();
  EXPECT_EQ(*old, withoutPatches);
}
}  // namespace brix
