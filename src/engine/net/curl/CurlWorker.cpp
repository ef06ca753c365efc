/*
 * Runs web requests on one background thread, with curl reading both network URLs and local files.
 * Submit and Cancel queue commands under m_ and wake the loop; Run takes them in order, drives
 * curl and concludes what has ended. Body bytes go to memory or into a download file, and
 * optionally to two hashing threads, while the atomics in the request state show progress. The
 * outcome is published through Complete. Every submitted request is balanced by one Finished call,
 * even when the owner aborted it first, because the wait functions rely on the in-flight count.
 */
#include "engine/net/curl/CurlWorker.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/Files.h"
#include "engine/Format.h"
#include "engine/net/WebRequestState.h"

namespace engine {
namespace {

constexpr const char* kShuttingDown = "The app is shutting down";

// A scheme starts with a letter; digits, '+', '-' and '.' are accepted after that.
bool IsSchemeChar(char c, bool first) {
  bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of "scheme://...", lower-cased; "" when the text has none (a plain path).
std::string SchemeOf(std::string_view url) {
  size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  std::string scheme;
  for (size_t i = 0; i < sep; ++i) {
    if (!IsSchemeChar(url[i], i == 0)) return {};
    // Setting bit 0x20 turns 'H' (0x48) into 'h' (0x68). Digits, '+', '-' and '.' already have
    // that bit and stay as they are.
    scheme += static_cast<char>(url[i] | 0x20);
  }
  return scheme;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so "%41" gives "A" and "%2541" gives "%41", not "A". A '%' without two hex
// digits after it is copied as it stands, as in "100%".
std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A path as a file:// URL curl parses back to the same bytes, whatever the path holds.
std::string FileUrl(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The local path a request reads, or "" for a network URL.
std::string LocalPathOf(const std::string& url) {
  std::string scheme = SchemeOf(url);
  std::string path;
  if (scheme.empty()) {
    path = url;
  } else if (scheme == "file") {
    std::string_view rest = std::string_view(url).substr(7);
    // Drops nine of the ten matched characters and keeps the slash: "localhost/tmp/x" becomes
    // "/tmp/x".
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    path = PercentDecode(rest);
  } else {
    return {};
  }
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.string();
}

// Separates trouble with storing or decoding the bytes from trouble with the connection. The
// choice also decides about the file: EndFile keeps a resumable download only after a
// ConnectionError.
bool IsDataFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_CONV_FAILED:
      return true;
    default:
      return false;
  }
}

// Gives a view into the text passed in, not a copy. Line ends are stripped at the back only,
// blanks on both sides.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

}  // namespace

// One digest of a body computed on a thread of its own, so that hashing a large download runs
// beside receiving it instead of after each chunk.
class DigestThread {
 public:
  explicit DigestThread(const EVP_MD* md) : md_(md), ctx_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(ctx_, md_, nullptr);
    // Started last, because Run uses the context as soon as a chunk arrives.
    thread_ = std::thread([this] { Run(); });
  }
  // Chunks still queued are hashed before the thread ends, since Run leaves only on an empty
  // queue. The context is freed after the join because the thread uses it without the lock.
  ~DigestThread() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
    EVP_MD_CTX_free(ctx_);
  }
  // Blocks the caller while 16 chunks are waiting, so a slow digest slows down receiving instead
  // of piling up memory.
  void Add(std::shared_ptr<const std::string> chunk) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return queue_.size() < kMaxQueued; });  // bounds the memory held
    queue_.push_back(std::move(chunk));
    cv_.notify_all();
  }
  // Waits until every chunk is hashed; the digest as lower-case hex, then it starts over.
  std::string Finish() {
    std::unique_lock lock(m_);
    // An empty queue is not enough: the last chunk may be out of the queue and still being hashed,
    // which busy_ tells. Holding the lock from here on keeps the thread away from the context.
    cv_.wait(lock, [&] { return queue_.empty() && !busy_; });
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx_, out, &n);
    // Makes the object ready for another body, which BodyDigests::Reset depends on.
    EVP_DigestInit_ex(ctx_, md_, nullptr);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
      hex += digits[out[i] >> 4];
      hex += digits[out[i] & 15];
    }
    return hex;
  }

 private:
  static constexpr size_t kMaxQueued = 16;
  // The lock is released only while a chunk is hashed, so Add can queue the next one meanwhile.
  // One condition variable serves three kinds of waiter (room, work, idle), hence notify_all
  // throughout.
  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::shared_ptr<const std::string> chunk = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so Finish cannot see an empty queue and an idle thread
      // while a chunk is in hand.
      busy_ = true;
      cv_.notify_all();
      lock.unlock();
      EVP_DigestUpdate(ctx_, chunk->data(), chunk->size());
      lock.lock();
      busy_ = false;
      cv_.notify_all();
    }
  }
  const EVP_MD* md_;
  EVP_MD_CTX* ctx_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  bool busy_ = false, stop_ = false;
  std::thread thread_;
};

// The MD5 and SHA-256 of a body, fed as it arrives, in blocks of 1 MiB: few hand-overs between
// the threads.
struct BodyDigests {
  DigestThread md5{EVP_md5()}, sha{EVP_sha256()};
  std::string block;
  // Drops the unsent block, then lets both threads work off their queues and throws the digests
  // away; finishing is what resets the contexts.
  void Reset() {
    block.clear();
    md5.Finish();
    sha.Finish();
  }
  void Add(const char* p, size_t n) {
    block.append(p, n);
    if (block.size() >= kBlock) Flush();
  }
  // Hands the block to both threads as one shared, constant string, so neither needs a copy. It
  // must be called once more at the end of a body, as the last block is usually short of 1 MiB.
  void Flush() {
    if (block.empty()) return;
    auto chunk = std::make_shared<const std::string>(std::move(block));
    block = std::string();
    // A block is below 1 MiB before an append, and an append brings at most 256 KiB with the
    // receive buffer set in Start, so this room avoids reallocation.
    block.reserve(kBlock + (256u << 10));
    md5.Add(chunk);
    sha.Add(chunk);
  }
  static constexpr size_t kBlock = 1u << 20;
};

// One request under way, with its curl handle, its output and its response so far. curl keeps raw
// pointers into the object, so it must stay at one address, and it has to leave the multi handle
// before it is destroyed.
struct Transfer {
  std::shared_ptr<WebRequestState> state;
  CurlWorker* worker = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string localPath;  // set for local file reads
  // The body when there is no download file, or the body of an HTTP error; moved into the request
  // state at the end.
  std::string buffer;
  FILE* file = nullptr;
  std::string fileError;
  std::string statusLine;
  HeaderList responseHeaders;
  // Whether CheckResponse has seen the current response; a new status line clears it.
  bool lengthChecked = false;
  uint64_t kept = 0;      // bytes of an earlier attempt in the file
  bool toBuffer = false;  // an HTTP error body goes to memory, never into a resumed file
  std::unique_ptr<BodyDigests> digests;
  char errbuf[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // Before the header list, which curl refers to without copying.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
    if (file) std::fclose(file);
  }

  // Closes the download file; false (with fileError set) when the last writes did not land.
  bool CloseFile() {
    if (!file) return true;
    // Flushing first brings out a failed buffered write while errno still describes it.
    bool ok = std::fflush(file) == 0;
    if (!ok) fileError = "Cannot write '" + state->downloadPath + "': " + std::strerror(errno);
    // The close stands on the left of && so that it runs even after a failed flush.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok && fileError.empty())
      fileError = "Cannot write '" + state->downloadPath + "': " + std::strerror(errno);
    file = nullptr;
    return ok;
  }
  // The result of closing does not matter here, as the file is removed anyway.
  void DiscardFile() {
    CloseFile();
    if (!state->downloadPath.empty()) std::remove(state->downloadPath.c_str());
  }
  // After a transfer that broke off: a resumable download keeps what it has.
  void EndFile(WebRequestResult r) {
    if (state->resume && r == WebRequestResult::ConnectionError)
      CloseFile();
    else
      DiscardFile();
  }

  // Opens the download file: appended to when resuming (its bytes fed to the digests), else new.
  bool OpenFile() {
    try {
      // The exception is turned into a message here, since one that escaped the worker thread
      // would end the program.
      FileFaults::Check(FileOp::Write, state->downloadPath);
    } catch (const IoError& e) {
      fileError = e.what();
      return false;
    }
    if (state->digests) digests = std::make_unique<BodyDigests>();
    if (state->resume) {
      // In append mode reads may start anywhere, but writes land at the end of the file. So the
      // old content can be read from the front and new bytes still follow it.
      file = std::fopen(state->downloadPath.c_str(), "a+b");
      if (!file) return false;
      std::fseek(file, 0, SEEK_SET);
      std::vector<char> chunk(1 << 16);
      size_t n = 0;
      // Runs without digests too, because this is how the kept length is counted.
      while ((n = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        if (digests) digests->Add(chunk.data(), n);
        kept += n;
      }
      // More than the cap is already there, for example 1500 bytes with a limit of 1000: the old
      // content is dropped and the download begins at zero.
      if (kept > state->maxBytes) {
        if (!StartOver()) return false;
      }
      state->resumed.store(kept, std::memory_order_relaxed);
      // Progress counts the whole body: with 400 bytes kept, the first 100 new ones bring it to
      // 500.
      state->received.store(kept, std::memory_order_relaxed);
      return true;
    }
    file = std::fopen(state->downloadPath.c_str(), "wb");
    return file != nullptr;
  }
  // Needs the file to be open. Forgets the kept bytes in the counters and the digests as well as
  // on disk, as all three must describe the same content.
  bool StartOver() {
    kept = 0;
    state->resumed.store(0, std::memory_order_relaxed);
    state->received.store(0, std::memory_order_relaxed);
    if (digests) digests->Reset();
    // No seek is needed for a resumed file: appending continues at the new end, offset 0.
    return ::ftruncate(fileno(file), 0) == 0;
  }

  // The first body bytes of the final response decide where they go.
  bool CheckResponse() {
    lengthChecked = true;
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    toBuffer = file && code >= 400;
    // Only a 206 answer continues the kept bytes. A 200 to a range request carries the body from
    // its beginning, and appending it would repeat what is there.
    if (file && kept > 0 && code != 206 && !toBuffer && !StartOver()) {
      fileError = "Cannot start '" + state->downloadPath + "' over: " + std::strerror(errno);
      return false;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0) {
      // The length of a 206 answer covers just the missing part: 600 announced after 400 kept
      // makes 1000. An error body is counted alone.
      const uint64_t whole = static_cast<uint64_t>(length) + (toBuffer ? 0 : kept);
      state->expected.store(whole, std::memory_order_relaxed);
      // Refuses a body that is announced as too large before any of it is written; OnBody repeats
      // the check for lengths that were not announced.
      if (!toBuffer && whole > state->maxBytes) return OverCap();
    }
    return true;
  }
  bool OverCap() {
    fileError = Format("The body passes the limit of {0} bytes", state->maxBytes);
    return false;
  }

  // Takes the next piece of the body. Returning 0 makes curl stop with a write error, and
  // fileError, where it was set, gives Finish the real reason.
  static size_t OnBody(char* p, size_t size, size_t n, void* ud) {
    auto* t = static_cast<Transfer*>(ud);
    size_t len = size * n;
    if (t->state->done.load(std::memory_order_acquire)) return 0;  // aborted: stop early
    if (!t->lengthChecked && !t->CheckResponse()) return 0;
    const uint64_t total = t->state->received.load(std::memory_order_relaxed) + len;
    if (total > t->state->maxBytes && !t->toBuffer) {
      t->OverCap();
      return 0;
    }
    if (t->file && !t->toBuffer) {
      if (std::fwrite(p, 1, len, t->file) != len) {
        t->fileError = "Cannot write '" + t->state->downloadPath + "': " + std::strerror(errno);
        return 0;
      }
      if (t->digests) t->digests->Add(p, len);
    } else {
      t->buffer.append(p, len);
      if (t->digests && !t->toBuffer) t->digests->Add(p, len);
    }
    // Counted after the bytes are stored, so a refused or failed piece does not show as progress.
    t->state->received.fetch_add(len, std::memory_order_relaxed);
    t->worker->Progressed();
    return len;
  }

  static size_t OnHeader(char* p, size_t size, size_t n, void* ud) {
    auto* t = static_cast<Transfer*>(ud);
    // The blank line closing the headers trims to nothing and matches neither branch below.
    std::string_view line = Trim(std::string_view(p, size * n));
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim 100): only the final one counts.
      t->statusLine = std::string(line);
      t->responseHeaders.clear();
      t->lengthChecked = false;
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      // The first colon divides name and value, so values may contain colons. Repeated names are
      // kept as separate entries.
      t->responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                      std::string(Trim(line.substr(colon + 1))));
    }
    return size * n;
  }
};

// The worker's curl side. Its transfers are handled on the worker thread alone, so the list needs
// no lock.
struct CurlWorker::Impl {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  CurlWorker* owner = nullptr;

  // Ends a request that never reached curl.
  void FailEarly(const std::shared_ptr<WebRequestState>& s, WebRequestResult r, std::string error) {
    s->Complete(r, 0, std::move(error), {}, {});
    owner->Finished();
  }

  // Turns a request into a curl transfer. Each way out either adds it to the list or reports its
  // failure and calls Finished.
  void Start(const std::shared_ptr<WebRequestState>& s) {
    if (s->done.load(std::memory_order_acquire)) {  // aborted before it got here
      owner->Finished();
      return;
    }
    auto t = std::make_unique<Transfer>();
    t->state = s;
    t->worker = owner;
    std::string url = s->url;
    std::string scheme = SchemeOf(url);
    bool local = scheme.empty() || scheme == "file";
    t->localPath = LocalPathOf(url);
    if (local) {
      struct stat st {};
      // Checking the path here gives the system's own reason for a failure. It also comes before
      // the download file is opened, so a missing source leaves an existing file at the target
      // untouched.
      if (t->localPath.empty() || ::stat(t->localPath.c_str(), &st) != 0) {
        std::string why = t->localPath.empty() ? "empty path" : std::strerror(errno);
        return FailEarly(s, WebRequestResult::ConnectionError,
                         Format("Cannot read local file '{0}': {1}", t->localPath, why));
      }
      if (S_ISDIR(st.st_mode))
        return FailEarly(s, WebRequestResult::ConnectionError,
                         Format("Cannot read local file '{0}': it is a folder", t->localPath));
      url = FileUrl(t->localPath);
    }
    if (!s->downloadPath.empty() && !t->OpenFile())
      return FailEarly(s, WebRequestResult::DataProcessingError,
                       t->fileError.empty()
                           ? Format("Cannot create '{0}': {1}", s->downloadPath, std::strerror(errno))
                           : t->fileError);
    // OpenFile has already made them for a download, perhaps fed with the kept bytes; this covers
    // bodies held in memory.
    if (s->digests && !t->digests) t->digests = std::make_unique<BodyDigests>();
    CURL* e = t->easy = curl_easy_init();
    if (!e) {
      t->DiscardFile();
      return FailEarly(s, WebRequestResult::DataProcessingError, "Cannot start a transfer: out of memory");
    }
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    // Lets Finish get from curl's handle back to this object.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Large reads: fewer body callbacks, progress notifications and file writes per megabyte.
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    if (s->timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(s->timeout * 1000));
    if (local) {
      curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "file");
    } else {
      curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
      // Every decoding curl was built with; but a resumable download asks for the bytes as
      // stored, since a range counts stored bytes.
      curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, s->resume ? nullptr : "");
      SetMethod(e, *s);
      bool hasExpect = false;
      for (const auto& [name, value] : s->headers) {
        hasExpect = hasExpect || strcasecmp(name.c_str(), "Expect") == 0;
        // "Name;" is curl's way to send a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
      }
      // Bodies go out at once; a waiting for "100 Continue" only adds a round trip.
      if (!hasExpect) t->headers = curl_slist_append(t->headers, "Expect:");
      // "Name:" removes a header curl would add; an encoded answer is still decoded.
      if (!s->acceptCompressed) t->headers = curl_slist_append(t->headers, "Accept-Encoding:");
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    // The network can continue at an offset: 500 bytes kept ask for "bytes=500-". A local file is
    // read from its start, so what was kept is cut off instead.
    if (t->kept > 0 && !local) {
      const std::string range = Format("Range: bytes={0}-", t->kept);
      t->headers = curl_slist_append(t->headers, range.c_str());
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    } else if (t->kept > 0 && t->StartOver() == false) {
      t->DiscardFile();
      return FailEarly(s, WebRequestResult::DataProcessingError, "Cannot start the download over");
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      t->DiscardFile();
      return FailEarly(s, WebRequestResult::DataProcessingError, "Cannot start a transfer");
    }
    // Moves ownership, not the object, so the pointers handed to curl stay good.
    transfers.push_back(std::move(t));
  }

  // GET and HEAD ignore a body. For the rest POSTFIELDS turns the request into a POST and
  // CUSTOMREQUEST changes the verb alone, so a DELETE with a body travels like a POST named
  // DELETE.
  static void SetMethod(CURL* e, const WebRequestState& s) {
    const std::string& m = s.method;
    if (m == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
      return;
    }
    if (m == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
      return;
    }
    bool sendsBody = m == "POST" || m == "PUT" || m == "PATCH" || !s.body.empty();
    if (sendsBody) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
      // curl reads the body in place and takes its size from the line before, so it may contain
      // zero bytes but must live as long as the transfer; the shared state sees to that.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.data());
    }
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  Transfer* Find(const WebRequestState* s) {
    for (auto& t : transfers)
      if (t->state.get() == s) return t.get();
    return nullptr;
  }

  // Unhooks the transfer from curl and gives it to the caller, who destroys it after use. Null
  // means it was not in the list.
  std::unique_ptr<Transfer> Take(Transfer* t) {
    curl_multi_remove_handle(multi, t->easy);
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
      if (it->get() == t) {
        std::unique_ptr<Transfer> out = std::move(*it);
        transfers.erase(it);
        return out;
      }
    }
    return nullptr;
  }

  void Cancel(const std::shared_ptr<WebRequestState>& s) {
    Transfer* t = Find(s.get());
    // The transfer may have ended before the command was taken; its Finished call has then been
    // made, and a second one would upset the count.
    if (!t) return;
    std::unique_ptr<Transfer> own = Take(t);
    own->EndFile(WebRequestResult::ConnectionError);
    own->state->Complete(WebRequestResult::ConnectionError, 0, "Request aborted", {}, {});
    owner->Finished();
  }

  void Finish(CURL* e, CURLcode rc) {
    Transfer* raw = nullptr;
    curl_easy_getinfo(e, CURLINFO_PRIVATE, &raw);
    std::unique_ptr<Transfer> t = Take(raw);
    if (!t) return;
    long code = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    std::string message = t->errbuf[0] ? std::string(Trim(t->errbuf)) : curl_easy_strerror(rc);
    WebRequestResult result = WebRequestResult::Success;
    std::string error;
    // Closed before the verdict, because a buffered write may fail only now and must turn an
    // apparent success into an error.
    bool fileOk = t->CloseFile();
    // A file error outranks curl's code: after OnBody refuses data, curl itself reports no more
    // than a write error.
    if (!t->fileError.empty() || !fileOk) {
      result = WebRequestResult::DataProcessingError;
      error = t->fileError;
    } else if (rc != CURLE_OK) {
      result = IsDataFailure(rc) ? WebRequestResult::DataProcessingError : WebRequestResult::ConnectionError;
      error =
          t->localPath.empty() ? message : Format("Cannot read local file '{0}': {1}", t->localPath, message);
    } else if (code >= 400) {
      result = WebRequestResult::ProtocolError;
      error = t->statusLine.empty() ? Format("HTTP status {0}", code) : t->statusLine;
    }
    if (result != WebRequestResult::Success) {
      t->EndFile(result);
    } else if (t->digests) {
      // The last, partial block has to reach the threads before their digests are taken.
      t->digests->Flush();
      std::string md5 = t->digests->md5.Finish(), sha256 = t->digests->sha.Finish();
      // The digests must be in place before Complete sets done. The lock ends with this block;
      // Complete takes the same mutex and would deadlock if it were still held.
      std::lock_guard lock(t->state->m);
      t->state->md5 = std::move(md5);
      t->state->sha256 = std::move(sha256);
    }
    // Changes nothing if the owner aborted the request meanwhile; Finished is due all the same.
    t->state->Complete(result, code, std::move(error), std::move(t->buffer), std::move(t->responseHeaders));
    owner->Finished();
  }

  void AbortAll() {
    while (!transfers.empty()) {
      std::unique_ptr<Transfer> t = Take(transfers.back().get());
      t->EndFile(WebRequestResult::ConnectionError);
      t->state->Complete(WebRequestResult::ConnectionError, 0, kShuttingDown, {}, {});
      owner->Finished();
    }
  }
};

// Joins the worker when the program exits. The worker object itself stays allocated, so a request
// released during exit still finds it (and is refused).
struct WorkerStopper {
  CurlWorker* w;
  ~WorkerStopper() { w->Stop(); }
};

// The stopper is built after the worker, and its destructor joins the thread at exit while the
// worker pointer stays valid.
CurlWorker& CurlWorker::Instance() {
  static CurlWorker* worker = new CurlWorker();
  static WorkerStopper stopper{worker};
  return *worker;
}

CurlWorker::CurlWorker() : impl_(std::make_unique<Impl>()) {
  // curl's global set-up and the multi handle have to exist before the thread starts, since Run
  // uses them immediately.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl_->owner = this;
  impl_->multi = curl_multi_init();
  thread_ = std::thread([this] { Run(); });
}

// A second call returns at once. The multi handle is cleaned up after the join, when the loop can
// no longer touch it.
void CurlWorker::Stop() {
  {
    std::lock_guard lock(m_);
    if (stopping_) return;
    stopping_ = true;
  }
  curl_multi_wakeup(impl_->multi);
  if (thread_.joinable()) thread_.join();
  curl_multi_cleanup(impl_->multi);
  impl_->multi = nullptr;
}

void CurlWorker::Post(Command c) {
  {
    std::lock_guard lock(m_);
    if (!stopping_) {
      queue_.push_back(std::move(c));
      // Done under the lock: Stop sets stopping_ under the same lock, so it cannot get to cleaning
      // up the multi handle between the check and this wake-up.
      curl_multi_wakeup(impl_->multi);
      return;
    }
  }
  // The worker has stopped taking commands, so a new request is answered here on the caller's
  // thread. A cancel needs no answer.
  if (!c.cancel) {
    c.state->Complete(WebRequestResult::ConnectionError, 0, kShuttingDown, {}, {});
    Finished();
  }
}

void CurlWorker::Submit(std::shared_ptr<WebRequestState> s) {
  {
    std::lock_guard lock(am_);
    // Counted before posting; otherwise the worker could finish the request first and bring the
    // count below zero.
    ++inFlight_;
  }
  Post({false, std::move(s)});
}

void CurlWorker::Cancel(std::shared_ptr<WebRequestState> s) { Post({true, std::move(s)}); }

void CurlWorker::Progressed() {
  {
    std::lock_guard lock(am_);
    ++generation_;
  }
  acv_.notify_all();
}

// Moves both counters, as a completion is activity too, and must be called once per submitted
// request.
void CurlWorker::Finished() {
  {
    std::lock_guard lock(am_);
    ++generation_;
    ++completions_;
    --inFlight_;
  }
  acv_.notify_all();
}

void CurlWorker::WaitForActivity(double maxSeconds) {
  // A first look without the lock makes the idle case cheap; it is repeated under the lock, since
  // the last request may finish in between.
  if (inFlight_.load(std::memory_order_acquire) <= 0) return;
  std::unique_lock lock(am_);
  if (inFlight_ <= 0) return;
  // Comparing with a remembered value ignores spurious wake-ups and notices a change however far
  // the counter has moved.
  uint64_t seen = generation_;
  acv_.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                [&] { return generation_ != seen || inFlight_ <= 0; });
}

void CurlWorker::WaitForCompletion(double maxSeconds) {
  if (inFlight_.load(std::memory_order_acquire) <= 0) return;
  std::unique_lock lock(am_);
  if (inFlight_ <= 0) return;
  // Same wait on the other counter, so received bytes alone do not end it.
  uint64_t seen = completions_;
  acv_.wait_for(lock, std::chrono::duration<double>(maxSeconds),
                [&] { return completions_ != seen || inFlight_ <= 0; });
}

// Each turn takes the queued commands, lets curl work, concludes what has ended and sleeps until
// there is more to do. The commands are swapped out so that they run without m_ held and callers
// can go on posting.
void CurlWorker::Run() {
  for (;;) {
    std::vector<Command> commands;
    {
      std::lock_guard lock(m_);
      if (stopping_) break;  // what is still queued is answered below
      commands.swap(queue_);
    }
    for (auto& c : commands) {
      if (c.cancel)
        impl_->Cancel(c.state);
      else
        impl_->Start(c.state);
    }
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* e = msg->easy_handle;
      // Copied out first, because Finish removes the handle and the message does not outlive that.
      CURLcode rc = msg->data.result;
      impl_->Finish(e, rc);
    }
    // Sleeps for up to a second; socket activity or a wake-up from Post or Stop ends it sooner.
    curl_multi_poll(impl_->multi, nullptr, 0, 1000, nullptr);
  }
  impl_->AbortAll();
  std::lock_guard lock(m_);
  // Post adds nothing once stopping_ is set, so this pass reaches all that is left and no request
  // stays unanswered.
  for (auto& c : queue_) {
    if (c.cancel) continue;
    c.state->Complete(WebRequestResult::ConnectionError, 0, kShuttingDown, {}, {});
    Finished();
  }
  queue_.clear();
}

}  // namespace engine
