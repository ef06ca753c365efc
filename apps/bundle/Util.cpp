/*
 * Holds the helpers the commands share: whole-file reading and writing, MD5, path patterns and the
 * zip writer. Failures that the helpers detect themselves are thrown as ToolError with the path in
 * the message where there is one. Both writers fill a ".tmp" file beside the target and rename it
 * into place, and EditorFile ignores that suffix. WriteZip asks WorthDeflating about each entry
 * marked for compression, which costs a trial deflate of its bytes.
 */
#include <openssl/evp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "Tool.h"
#include "engine/Format.h"

namespace brixtool {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw ToolError("'" + path + "' cannot be read");
  // Read at its size in one piece, not grown a character at a time to twice that.
  const std::streamoff size = in.tellg();
  std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  in.seekg(0);
  // Reading fewer bytes than the measured size sets the fail state, so a file that shrank in
  // between is an error and not a result padded with zeros.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    throw ToolError("'" + path + "' cannot be read");
  // A file that grew meanwhile keeps its tail.
  bytes.append(std::istreambuf_iterator<char>(in), {});
  return bytes;
}

void WriteFileAtomic(const std::string& path, std::string_view bytes) {
  // A bare file name ("studio.key") lives in the current folder, which exists.
  if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent);
  // The temporary lies in the target's own folder, so the rename stays within one file system. The
  // inner block closes the stream before the rename.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may not have reached the file yet; flushing first lets the check below see a
    // full disk.
    out.flush();
    if (!out) throw ToolError("'" + tmp + "' cannot be written");
  }
  fs::rename(tmp, path);
}

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1)
    throw ToolError("MD5 failed");
  return engine::HexLower(digest, len);
}

namespace {
// Matches one path part without recursion by remembering the latest "*". On a mismatch that star
// takes one more character and matching resumes after it: for "*.json" and "a.b.json" the star
// first takes "a", fails at "b", and then grows to "a.b".
bool MatchPart(std::string_view p, std::string_view s) {
  size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// Empty parts are kept: "a//b" gives three parts, and the empty string gives one. The views point
// into the caller's text, which has to outlive them.
std::vector<std::string_view> Split(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string_view::npos) end = s.size();
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool MatchParts(const std::vector<std::string_view>& p, size_t i, const std::vector<std::string_view>& s,
                size_t j) {
  if (i == p.size()) return j == s.size();
  if (p[i] == "**") {
    for (size_t k = j; k <= s.size(); ++k)
      if (MatchParts(p, i + 1, s, k)) return true;
    return false;
  }
  return j < s.size() && MatchPart(p[i], s[j]) && MatchParts(p, i + 1, s, j + 1);
}
}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view path) {
  return MatchParts(Split(pattern), 0, Split(path), 0);
}

bool EditorFile(std::string_view relativePath) {
  for (const auto& part : Split(relativePath)) {
    // front() and back() are undefined on an empty view, and Split yields empty parts for doubled
    // slashes.
    if (part.empty()) continue;
    // "4913" is the file vim writes to learn whether it may create files in a folder.
    if (part.front() == '.' || part.back() == '~' || part == "4913" || part.ends_with(".swp") ||
        part.ends_with(".swo") || part.ends_with(".tmp") ||
        (part.size() >= 2 && part.front() == '#' && part.back() == '#'))
      return true;
  }
  return false;
}

bool WorthDeflating(std::string_view bytes) {
  if (bytes.size() < kMinDeflateSaving) return false;
  // Raw deflate at level 9 with zlib's default window and memory: what libzip writes.
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return true;
  // deflateBound gives the worst-case size, so a single call with Z_FINISH can complete.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  // The min keeps the unsigned subtraction from wrapping when deflate makes the data larger.
  const uint64_t saved = bytes.size() - std::min<uint64_t>(z.total_out, bytes.size());
  deflateEnd(&z);
  // For 10000 bytes a saving of 512 is not enough, as 512 * 16 is 8192, while 625 just is. Up to
  // 8192 bytes the fixed minimum decides.
  return !done || (saved >= kMinDeflateSaving && saved * kMinDeflateShare >= bytes.size());
}

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  // A bare file name ("studio.key") lives in the current folder, which exists.
  if (const fs::path parent = fs::path(path).parent_path(); !parent.empty()) fs::create_directories(parent);
  const std::string tmp = path + ".tmp";
  int code = 0;
  zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!z) throw ToolError("'" + tmp + "' cannot be created");
  auto fail = [&](const std::string& what) {
    // The text is copied first because zip_discard frees the archive that owns it.
    std::string why = zip_strerror(z);
    zip_discard(z);
    std::remove(tmp.c_str());
    throw ToolError("'" + path + "': " + what + ": " + why);
  };
  // 2020-01-01 00:00 local: zip keeps DOS times, any fixed value serves.
  const time_t kFixedTime = 1577836800;
  for (const auto& e : entries) {
    // libzip does not copy the buffer and reads it only in zip_close, so the entries must stay
    // alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    if (!src) fail("entry '" + e.name + "'");
    zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      // Only a successful zip_file_add takes over the source; after a failure it still belongs to
      // this code.
      zip_source_free(src);
      fail("entry '" + e.name + "'");
    }
    auto index = static_cast<zip_uint64_t>(i);
    if (zip_set_file_compression(
            z, index, e.compress && WorthDeflating(e.bytes) ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9) != 0 ||
        zip_file_set_mtime(z, index, kFixedTime, 0) != 0 ||
        zip_file_set_external_attributes(z, index, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
      fail("entry '" + e.name + "'");
  }
  if (zip_close(z) != 0) fail("writing");
  fs::rename(tmp, path);
}

}  // namespace brixtool
