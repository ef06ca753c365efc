#include "engine/DeltaPatch.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Files.h"
#include "engine/Format.h"

namespace engine {
namespace {

// A window that reaches from the end of the new bytes back to the start of the old ones, within
// what the library allows. The reader derives the same bound from the sizes it knows, so a frame
// asking for more memory than its two files need is refused.
int WindowLog(uint64_t baseSize, uint64_t targetSize) {
  const ZSTD_bounds b = ZSTD_cParam_getBounds(ZSTD_c_windowLog);
  int log = 10;
  while (log < b.upperBound && (uint64_t{1} << log) < baseSize + targetSize) ++log;
  return std::clamp(log, b.lowerBound, b.upperBound);
}

void Check(size_t rc, const char* what) {
  if (ZSTD_isError(rc)) throw DeltaPatchError(std::string(what) + ": " + ZSTD_getErrorName(rc));
}

struct Digest {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  explicit Digest(const EVP_MD* md) { EVP_DigestInit_ex(ctx, md, nullptr); }
  ~Digest() { EVP_MD_CTX_free(ctx); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void Add(const void* p, size_t n) { EVP_DigestUpdate(ctx, p, n); }
  std::string Hex() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out, &n);
    return HexLower(out, n);
  }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string MakeDeltaPatch(std::string_view base, std::string_view target, int level) {
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!cctx) throw DeltaPatchError("out of memory for a compression context");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level), "compression level");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, WindowLog(base.size(), target.size())),
        "window");
  // Long-distance matching finds the old bytes however far back they lie; the checksum lets the
  // reader tell a damaged patch before the result's digests do.
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_enableLongDistanceMatching, 1), "long matching");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1), "checksum");
  Check(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 1), "content size");
  Check(ZSTD_CCtx_refPrefix(cctx.get(), base.data(), base.size()), "prefix");
  std::string out(ZSTD_compressBound(target.size()), '\0');
  const size_t n = ZSTD_compress2(cctx.get(), out.data(), out.size(), target.data(), target.size());
  Check(n, "compression");
  out.resize(n);
  return out;
}

AppliedDeltaPatch ApplyDeltaPatch(const std::string& basePath, const std::string& patchPath,
                                  const std::string& outPath, uint64_t maxOutput) {
  AppliedDeltaPatch result;
  const std::string base = ReadFileText(basePath);
  // A patch is never larger than its output could be compressed to with nothing to refer to.
  const std::string patch = ReadFileText(patchPath, ZSTD_compressBound(maxOutput) + 1024);

  // The frame says what it makes before anything is written: a size other than allowed, or
  // none, is refused at once.
  const unsigned long long declared = ZSTD_getFrameContentSize(patch.data(), patch.size());
  if (declared == ZSTD_CONTENTSIZE_ERROR) throw DeltaPatchError("not a patch");
  if (declared == ZSTD_CONTENTSIZE_UNKNOWN) throw DeltaPatchError("the patch does not say what it makes");
  if (declared > maxOutput)
    throw DeltaPatchError(
        Format("the patch makes {0} bytes, more than the {1} allowed", declared, maxOutput));

  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> dctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!dctx) throw DeltaPatchError("out of memory for a decompression context");
  Check(ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, WindowLog(base.size(), maxOutput)), "window");
  Check(ZSTD_DCtx_refPrefix(dctx.get(), base.data(), base.size()), "prefix");

  FileFaults::Check(FileOp::Write, outPath);
  Fd out;
  out.fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out.fd < 0) throw IoError("cannot create '" + outPath + "': " + std::strerror(errno));
  Digest md5(EVP_md5()), sha(EVP_sha256());
  std::vector<char> buffer(std::min<uint64_t>(std::max<uint64_t>(maxOutput, 1), 1u << 20));
  ZSTD_inBuffer in{patch.data(), patch.size(), 0};
  for (;;) {
    ZSTD_outBuffer chunk{buffer.data(), buffer.size(), 0};
    const size_t remaining = ZSTD_decompressStream(dctx.get(), &chunk, &in);
    Check(remaining, "the patch does not apply");
    if (chunk.pos > maxOutput - result.size)
      throw DeltaPatchError(Format("the patch makes more than the {0} bytes allowed", maxOutput));
    if (chunk.pos > 0) {
      FileFaults::Check(FileOp::Write, outPath);
      for (size_t done = 0; done < chunk.pos;) {
        const ssize_t n = ::write(out.fd, buffer.data() + done, chunk.pos - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IoError("cannot write '" + outPath + "': " + std::strerror(errno));
        done += static_cast<size_t>(n);
      }
      md5.Add(buffer.data(), chunk.pos);
      sha.Add(buffer.data(), chunk.pos);
      result.size += chunk.pos;
    }
    if (remaining == 0) break;  // the frame is complete
    // A decoder that neither fills its output nor has input left waits for bytes that never come.
    if (in.pos == in.size && chunk.pos < chunk.size) throw DeltaPatchError("the patch ends early");
  }
  if (in.pos < in.size) throw DeltaPatchError("bytes after the end of the patch");
  if (result.size != declared)
    throw DeltaPatchError(Format("the patch made {0} bytes where it said {1}", result.size, declared));
  if (::close(std::exchange(out.fd, -1)) != 0)
    throw IoError("cannot write '" + outPath + "': " + std::strerror(errno));
  result.md5 = md5.Hex();
  result.sha256 = sha.Hex();
  return result;
}

}  // namespace engine
