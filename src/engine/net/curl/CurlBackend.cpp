/*
 * Carries out http and https requests with libcurl, many side by side on the one thread that
 * drives it. Start turns a request state into an easy handle on the shared multi handle; Run then
 * moves every transfer along, and curl passes body bytes and header lines to static callbacks on
 * the transfer object. A handle that has ended is matched to its transfer through the private
 * pointer and concluded there. Finish, Cancel and AbortAll all go through Take, which detaches the
 * handle before the transfer is destroyed. Wake is what other threads use to cut short the poll
 * inside Run.
 */
#include <curl/curl.h>
#include <strings.h>

#include <string_view>
#include <vector>

#include "engine/Format.h"
#include "engine/net/NetBackend.h"
#include "engine/net/Transfer.h"
#include "engine/net/WebRequestState.h"

// The network backend on libcurl's multi interface. Built into the engine, and on its own as the
// player's network module (brix-player-net.so), which binds to the player's engine.
namespace engine {
namespace {

// Sorts curl's error codes for Finish: these cases mean the bytes could not be stored or decoded
// on this side and become DataProcessingError, while any other code counts as ConnectionError.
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

// Returns a view into the caller's text, so whoever keeps the result copies it. Header lines
// arrive with their CRLF; the blank line that ends a header block shrinks to nothing.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

struct CurlTransfer : Transfer {
  using Transfer::Transfer;
  // The easy handle goes first because curl holds plain pointers to the header list, the error
  // buffer and the request body. The base class, with the state that owns the body, is destroyed
  // after this.
  ~CurlTransfer() override {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
  // Asks curl about the response it is receiving; -1 stands for a length the server did not
  // announce.
  void ResponseInfo(long& code, int64_t& length) const override {
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_off_t announced = -1;
    length =
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK ? announced : -1;
  }

  static size_t OnBody(char* p, size_t size, size_t n, void* ud) {
    size_t len = size * n;
    // Returning fewer bytes than were offered makes curl end the transfer with CURLE_WRITE_ERROR,
    // which IsDataFailure then maps to DataProcessingError.
    return static_cast<CurlTransfer*>(ud)->Accept(p, len) ? len : 0;
  }

  static size_t OnHeader(char* p, size_t size, size_t n, void* ud) {
    auto* t = static_cast<CurlTransfer*>(ud);
    std::string_view line = Trim(std::string_view(p, size * n));
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim 100): only the final one counts.
      t->statusLine = std::string(line);
      t->responseHeaders.clear();
      // The check made for an earlier response does not hold for this one.
      t->lengthChecked = false;
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
      t->responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                      std::string(Trim(line.substr(colon + 1))));
    }
    return size * n;
  }

  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};
};

class CurlBackend : public NetBackend {
 public:
  // Takes over the multi handle, which the destructor cleans up; the worker is only referred to.
  CurlBackend(WebWorker* worker, CURLM* multi) : worker_(worker), multi(multi) {}
  ~CurlBackend() override {
    // Easy handles have to go before the multi handle. The worker's loop calls AbortAll before it
    // ends, so the list is normally empty by now.
    transfers.clear();
    curl_multi_cleanup(multi);
  }

  void Start(const std::shared_ptr<WebRequestState>& s) override {
    auto t = std::make_unique<CurlTransfer>(s, worker_);
    if (!t->Begin()) return;
    CURL* e = t->easy = curl_easy_init();
    if (!e) return t->Fail(WebRequestResult::DataProcessingError, "Cannot start a transfer: out of memory");
    const std::string& url = s->url;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // Transfers run on a background thread, where curl must not rely on signals for its timeouts.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Large reads: fewer body callbacks, progress notifications and file writes per megabyte.
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // Seconds become milliseconds, 2.5 giving 2500. With 0 the option stays unset and curl puts no
    // limit on the whole transfer.
    if (s->timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(s->timeout * 1000));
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
    if (t->kept > 0) {
      // With 500 bytes kept this asks for "bytes=500-", the part from offset 500 on. The list is
      // handed to curl again after the append.
      const std::string range = Format("Range: bytes={0}-", t->kept);
      t->headers = curl_slist_append(t->headers, range.c_str());
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    }
    if (curl_multi_add_handle(multi, e) != CURLM_OK)
      return t->Fail(WebRequestResult::DataProcessingError, "Cannot start a transfer");
    // Only the owning pointer moves; the transfer stays at its address, so the raw pointers given
    // to curl above remain valid.
    transfers.push_back(std::move(t));
  }

  bool Cancel(const WebRequestState* s) override {
    for (auto& t : transfers) {
      if (t->state.get() == s) {
        // Take erases from the list being walked, hence the return right after it.
        Take(t.get())->Aborted("Request aborted");
        return true;
      }
    }
    return false;
  }

  void AbortAll(const char* why) override {
    while (!transfers.empty()) Take(transfers.back().get())->Aborted(why);
  }

  // Performs first, so transfers just started get going, then collects the ended ones and only
  // then sleeps. The poll ends early on socket activity or a Wake; a Wake that came before it
  // makes it return at once.
  void Run(int waitMs) override {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg == CURLMSG_DONE) Finish(msg->easy_handle, msg->data.result);
    }
    curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
  }

  void Wake() override { curl_multi_wakeup(multi); }

 private:
  // A GET or HEAD returns before the body is looked at, so a body set on one is not sent.
  // Otherwise POSTFIELDS makes curl send a POST and CUSTOMREQUEST replaces just the verb: a PUT is
  // a POST under another name, and a DELETE without a body is curl's default request renamed.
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
      // The explicit size lets a body contain zero bytes. curl does not copy the data, so the
      // state must outlive the easy handle.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.data());
    }
    if (m != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
  }

  // Detaches the transfer from curl and passes its ownership to the caller; null when it is not in
  // the list.
  std::unique_ptr<CurlTransfer> Take(CurlTransfer* t) {
    curl_multi_remove_handle(multi, t->easy);
    for (auto it = transfers.begin(); it != transfers.end(); ++it) {
      if (it->get() == t) {
        std::unique_ptr<CurlTransfer> out = std::move(*it);
        transfers.erase(it);
        return out;
      }
    }
    return nullptr;
  }

  void Finish(CURL* e, CURLcode rc) {
    CurlTransfer* raw = nullptr;
    curl_easy_getinfo(e, CURLINFO_PRIVATE, &raw);
    std::unique_ptr<CurlTransfer> t = Take(raw);
    if (!t) return;
    long code = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    if (rc == CURLE_OK) return t->Conclude(code, WebRequestResult::Success, {});
    // The error buffer holds curl's detailed message, but may be empty; the generic text for the
    // code fills in.
    std::string message = t->errbuf[0] ? std::string(Trim(t->errbuf)) : curl_easy_strerror(rc);
    t->Conclude(code,
                IsDataFailure(rc) ? WebRequestResult::DataProcessingError : WebRequestResult::ConnectionError,
                std::move(message));
  }

  WebWorker* worker_;
  CURLM* multi;
  std::vector<std::unique_ptr<CurlTransfer>> transfers;
};

}  // namespace
}  // namespace engine

// libcurl's global set-up happens here, for the first network request.
extern "C" engine::NetBackend* BrixOpenCurlBackend(engine::WebWorker* worker) {
  // Runs once per process. A failure is remembered too, so later calls return null without trying
  // again.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!ready) return nullptr;
  CURLM* multi = curl_multi_init();
  return multi ? new engine::CurlBackend(worker, multi) : nullptr;
}
