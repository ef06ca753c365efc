#pragma once
// HTTP(S) requests and local file reads, run in the background by one worker thread shared by all
// requests. Everything here is called on the main thread (or any one thread at a time per request);
// the getters read a snapshot the worker publishes, so they may be polled every frame.
//
//   auto req = engine::WebRequest::Get(url);
//   req->SetRequestHeader("Accept", "application/json");
//   req->Send();
//   co_await req->UntilDone();
//   if (req->result() == engine::WebRequestResult::Success) Use(req->text());
//
// A URL without a scheme, or a file:// URL, reads a local file: that is how the package data
// folder is read on Android. https uses the system's certificate store with full validation.
// Redirects are followed; compressed responses are decoded. No time-out unless one is set.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Task.h"

namespace engine {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* WebRequestResultName(WebRequestResult r);

struct WebRequestState;

class WebRequest {
 public:
  // A request not sent yet. `method` is sent as written ("GET", "POST", "PUT", "HEAD", ...).
  WebRequest(std::string url, std::string method, std::string body = {});
  static std::unique_ptr<WebRequest> Get(std::string url);
  static std::unique_ptr<WebRequest> Post(std::string url, std::string body);
  static std::unique_ptr<WebRequest> Put(std::string url, std::string body);
  // Destruction aborts a request still running.
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Set-up; throws std::logic_error once sent.
  void SetMethod(std::string method);
  void SetBody(std::string body);
  // Headers go out in the order they were first set; setting a name again replaces its value.
  void SetRequestHeader(std::string_view name, std::string_view value);
  // Streams the body into `path` as it arrives instead of keeping it in memory. The file is
  // created (or truncated) when the transfer starts and removed again when the request does not
  // succeed, so give a scratch path and rename it into place on success.
  void SetDownloadPath(std::string path);
  // Ends the request with ConnectionError when it has not completed within `seconds` (0: never).
  void SetTimeout(double seconds);
  // Whether to offer the server the compressed encodings libcurl can decode (Accept-Encoding);
  // on by default. Off, the request carries exactly the headers set here besides Host and
  // Content-Length; a compressed answer is decoded all the same.
  void SetAcceptCompressed(bool on);
  // Caps the body: one that passes `bytes` fails the request with DataProcessingError as soon as
  // it does, without being kept. Resumed bytes count. No cap unless set.
  void SetMaxBytes(uint64_t bytes);
  // With a download path: keeps the bytes an earlier attempt left in the file and asks only for
  // the rest (an HTTP range request); a server that answers with the whole body starts the file
  // over. The file is also kept when the transfer breaks off (ConnectionError, abort), so the
  // next attempt can go on from there; other failures remove it.
  void SetResumeDownload(bool resume);
  // Computes the MD5 and SHA-256 of the whole body while it arrives (resumed bytes included).
  void SetBodyDigests(bool on);

  // Starts the transfer; a second call does nothing.
  void Send();
  bool sent() const { return sent_; }

  const std::string& url() const { return url_; }
  const std::string& method() const { return method_; }
  const std::vector<std::pair<std::string, std::string>>& requestHeaders() const { return headers_; }

  // Completed: succeeded, failed or aborted.
  bool isDone() const;
  WebRequestResult result() const;
  // The final HTTP status; 0 before a response arrived and for local files.
  long responseCode() const;
  // Body bytes received so far (decoded), also while the request runs; a resumed download
  // counts the bytes kept from before.
  uint64_t downloadedBytes() const;
  // Bytes kept from an earlier attempt by a resumed download (0 when it started over).
  uint64_t resumedBytes() const;
  // The body's digests as lower-case hex once the request succeeded with SetBodyDigests; "" else.
  std::string bodyMd5() const;
  std::string bodySha256() const;
  // downloadedBytes over the announced length, in 0..1; 0 while the length is unknown, 1 when done.
  float downloadProgress() const;
  // What went wrong, "" on success: curl's message, "HTTP/1.1 404 Not Found", "Request aborted", ...
  std::string error() const;
  // The body once done ("" before, and in download-to-file mode); kept for HTTP error statuses too.
  const std::string& data() const;
  // The body as UTF-8 text: data() without a leading byte-order mark.
  std::string text() const;
  // A response header of the final response by name, case-insensitive; "" when absent.
  std::string GetResponseHeader(std::string_view name) const;

  // Stops the transfer; the request is done at once with ConnectionError "Request aborted".
  // Does nothing once done.
  void Abort();
  // Aborts a running request and frees the response body and headers; result, status and
  // error stay readable.
  void Release();

  // For frame tasks: `co_await req->UntilDone();`. Safe to await after the request is destroyed.
  WaitUntil UntilDone() const;

  // Blocks the calling thread until some request in flight makes progress or completes, at most
  // `maxSeconds`; returns at once when none is in flight. For test and tool loops that step
  // frames of a virtual clock and would otherwise spin while the network works.
  static void WaitForActivity(double maxSeconds);
  // The same, but only a completed request (or none left in flight) ends the wait early: for
  // loops that should not spend frames on every chunk of a long transfer.
  static void WaitForCompletion(double maxSeconds);

 private:
  void CheckNotSent() const;

  std::string url_, method_, body_, downloadPath_;
  std::vector<std::pair<std::string, std::string>> headers_;
  double timeout_ = 0;
  bool acceptCompressed_ = true;
  uint64_t maxBytes_ = UINT64_MAX;
  bool resume_ = false, digests_ = false;
  bool sent_ = false;
  std::shared_ptr<WebRequestState> state_;
};

}  // namespace engine
