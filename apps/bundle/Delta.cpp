// Patches at publish time: for each bundle of the version being published, one patch from the
// same bundle of each of the last N versions already on the server, kept when it is small enough
// to be worth it. Patches are named by the MD5 of the bytes they start from,
//   ROOT/ID/<platform>/Versions/<version>/Patches/<base md5>/<bundle_name>
// so earlier versions that share a bundle share its patch, and the same inputs give the same
// files and the same version file.
#include "Delta.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <thread>

#include "engine/DeltaPatch.h"
#include "engine/Files.h"
#include "update/ContentSignature.h"

namespace brixtool {

namespace fs = std::filesystem;

namespace {

// The dot-separated numbers of a version folder's name; none for a folder that is not a version.
std::optional<std::vector<uint64_t>> VersionNumbers(const std::string& name) {
  std::vector<uint64_t> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = name.find('.', start);
    const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty() || part.size() > 18 || part.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    parts.push_back(std::stoull(part));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

struct Job {
  size_t entry;
  std::string baseMd5, baseSha256;
  fs::path basePath;
};

}  // namespace

std::vector<std::string> EarlierVersions(const fs::path& versionsDir, const std::string& version, int count) {
  const auto current = VersionNumbers(version);
  std::vector<std::pair<std::vector<uint64_t>, std::string>> found;
  std::error_code ec;
  if (current && count > 0)
    for (const auto& e : fs::directory_iterator(versionsDir, ec)) {
      const std::string name = e.path().filename().string();
      const auto numbers = VersionNumbers(name);
      if (e.is_directory() && numbers && *numbers < *current) found.emplace_back(*numbers, name);
    }
  std::sort(found.begin(), found.end(), std::greater<>());
  std::vector<std::string> out;
  for (size_t i = 0; i < found.size() && static_cast<int>(i) < count; ++i) out.push_back(found[i].second);
  return out;
}

DeltaReport AddPatches(nlohmann::ordered_json& bundles, const std::vector<std::string>& bytesOf,
                       const fs::path& versionsDir, const std::string& version, int deltaFrom) {
  DeltaReport report;
  report.earlier = EarlierVersions(versionsDir, version, deltaFrom);
  // One job per bundle and distinct earlier bytes, newest version first.
  std::vector<Job> jobs;
  for (size_t i = 0; i < bundles.size(); ++i) {
    const std::string name = bundles[i].value("bundle_name", "");
    std::vector<std::string> seen{bundles[i].value("md5", "")};
    for (const auto& earlier : report.earlier) {
      const fs::path base = versionsDir / earlier / name;
      if (!fs::is_regular_file(base)) continue;
      const std::string bytes = ReadFile(base.string());
      const std::string md5 = Md5Hex(bytes);
      if (std::find(seen.begin(), seen.end(), md5) != seen.end()) continue;
      seen.push_back(md5);
      jobs.push_back({i, md5, brix::Sha256Hex(bytes), base});
    }
  }
  // Patches are independent of one another: made side by side, kept in the jobs' order.
  std::vector<std::string> patches(jobs.size());
  {
    std::atomic<size_t> next{0};
    std::vector<std::future<void>> workers;
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    for (size_t t = 0; t < std::min(threads, jobs.size()); ++t)
      workers.push_back(std::async(std::launch::async, [&] {
        for (size_t j; (j = next++) < jobs.size();)
          patches[j] = engine::MakeDeltaPatch(ReadFile(jobs[j].basePath.string()), bytesOf[jobs[j].entry],
                                              kPatchLevel);
      }));
    for (auto& w : workers) w.get();
  }
  for (size_t j = 0; j < jobs.size(); ++j) {
    auto& entry = bundles[jobs[j].entry];
    const std::string& whole = bytesOf[jobs[j].entry];
    ++report.considered;
    if (static_cast<double>(patches[j].size()) >= kMaxPatchShare * static_cast<double>(whole.size()))
      continue;
    const std::string path = "Patches/" + jobs[j].baseMd5 + "/" + entry.value("bundle_name", "");
    WriteFileAtomic((versionsDir / version / path).string(), patches[j]);
    // A patched bundle is checked by both digests, as signed content is.
    entry["sha256"] = brix::Sha256Hex(whole);
    nlohmann::ordered_json p;
    p["base_md5"] = jobs[j].baseMd5;
    p["base_sha256"] = jobs[j].baseSha256;
    p["path"] = path;
    p["size"] = patches[j].size();
    p["sha256"] = brix::Sha256Hex(patches[j]);
    entry["patches"].push_back(std::move(p));
    ++report.written;
    report.patchBytes += patches[j].size();
  }
  return report;
}

}  // namespace brixtool
