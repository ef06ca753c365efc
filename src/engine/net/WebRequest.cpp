/*
 * Keeps a request's settings on the caller's side, hands them to the worker, and answers queries
 * from a state object both sides share. The setters change only this object and throw once Send
 * has run; Send puts their values into the state and submits it. After that, progress counters and
 * the done flag are read as atomics, while result, status, error, digests and headers are read
 * under the state's mutex. The state is held by shared pointer, so it can outlive the request
 * object.
 */
#include "engine/net/WebRequest.h"

#include <strings.h>

#include <algorithm>
#include <stdexcept>

#include "engine/net/WebRequestState.h"
#include "engine/net/WebWorker.h"

namespace engine {

const char* WebRequestResultName(WebRequestResult r) {
  switch (r) {
    case WebRequestResult::InProgress:
      return "InProgress";
    case WebRequestResult::Success:
      return "Success";
    case WebRequestResult::ConnectionError:
      return "ConnectionError";
    case WebRequestResult::ProtocolError:
      return "ProtocolError";
    case WebRequestResult::DataProcessingError:
      return "DataProcessingError";
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  return "Unknown";
}

WebRequest::WebRequest(std::string url, std::string method, std::string body)
    : url_(std::move(url)),
      method_(std::move(method)),
      body_(std::move(body)),
      state_(std::make_shared<WebRequestState>()) {}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_unique<WebRequest>(std::move(url), "GET");
}
std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string body) {
  return std::make_unique<WebRequest>(std::move(url), "POST", std::move(body));
}
std::unique_ptr<WebRequest> WebRequest::Put(std::string url, std::string body) {
  return std::make_unique<WebRequest>(std::move(url), "PUT", std::move(body));
}

WebRequest::~WebRequest() { Abort(); }

void WebRequest::CheckNotSent() const {
  if (sent_) throw std::logic_error("web request to '" + url_ + "' is already sent; set it up before Send");
}

void WebRequest::SetMethod(std::string method) {
  CheckNotSent();
  method_ = std::move(method);
}

void WebRequest::SetBody(std::string body) {
  CheckNotSent();
  body_ = std::move(body);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  CheckNotSent();
  // A line break in a name or value would end the header line early and let the rest pass as
  // another header; a colon would end the name. An empty value is accepted.
  if (name.empty() || name.find_first_of(":\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos)
    throw std::invalid_argument("invalid request header '" + std::string(name) + "'");
  for (auto& [n, v] : headers_) {
    // Sizes are compared first because a string_view need not end in a null. Setting "Accept" and
    // then "accept" keeps the first spelling and position and changes only the value.
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) {
      v = std::string(value);
      return;
    }
  }
  headers_.emplace_back(std::string(name), std::string(value));
}

void WebRequest::SetDownloadPath(std::string path) {
  CheckNotSent();
  downloadPath_ = std::move(path);
}

void WebRequest::SetTimeout(double seconds) {
  CheckNotSent();
  // Negative numbers and NaN fail the comparison and become 0, which means no time-out.
  timeout_ = seconds > 0 ? seconds : 0;
}

void WebRequest::SetAcceptCompressed(bool on) {
  CheckNotSent();
  acceptCompressed_ = on;
}

void WebRequest::SetMaxBytes(uint64_t bytes) {
  CheckNotSent();
  maxBytes_ = bytes;
}

void WebRequest::SetResumeDownload(bool resume) {
  CheckNotSent();
  resume_ = resume;
}

void WebRequest::SetBodyDigests(bool on) {
  CheckNotSent();
  digests_ = on;
}

void WebRequest::Send() {
  if (sent_) return;
  // Set before the check for an earlier abort, so the setters throw after Send in that case too.
  sent_ = true;
  if (state_->done.load(std::memory_order_acquire)) return;  // aborted before it was sent
  state_->url = url_;
  state_->method = method_;
  // Only the body is moved, since no getter here returns it; url, method and headers stay readable
  // after Send.
  state_->body = std::move(body_);
  state_->headers = headers_;
  state_->downloadPath = downloadPath_;
  state_->timeout = timeout_;
  state_->acceptCompressed = acceptCompressed_;
  state_->maxBytes = maxBytes_;
  state_->resume = resume_;
  state_->digests = digests_;
  WebWorker::Instance().Submit(state_);
}

bool WebRequest::isDone() const { return state_->done.load(std::memory_order_acquire); }

WebRequestResult WebRequest::result() const {
  std::lock_guard lock(state_->m);
  return state_->result;
}

long WebRequest::responseCode() const {
  std::lock_guard lock(state_->m);
  return state_->code;
}

uint64_t WebRequest::downloadedBytes() const { return state_->received.load(std::memory_order_relaxed); }

uint64_t WebRequest::resumedBytes() const { return state_->resumed.load(std::memory_order_relaxed); }

std::string WebRequest::bodyMd5() const {
  std::lock_guard lock(state_->m);
  // The transfer stores the digests just before it completes the request, so the result is checked
  // under the same lock to hide them until then.
  return state_->result == WebRequestResult::Success ? state_->md5 : std::string();
}

std::string WebRequest::bodySha256() const {
  std::lock_guard lock(state_->m);
  return state_->result == WebRequestResult::Success ? state_->sha256 : std::string();
}

float WebRequest::downloadProgress() const {
  if (isDone()) return 1.f;
  uint64_t expected = state_->expected.load(std::memory_order_relaxed);
  if (expected == 0) return 0.f;
  // 300 bytes of an announced 1200 give 0.25. Received bytes are counted after decoding and can
  // pass the announced length, hence the cap at 1.
  return std::min(1.f,
                  static_cast<float>(static_cast<double>(downloadedBytes()) / static_cast<double>(expected)));
}

std::string WebRequest::error() const {
  std::lock_guard lock(state_->m);
  return state_->error;
}

const std::string& WebRequest::data() const {
  static const std::string empty;
  // Once done the worker never touches the body again, so no lock is needed to read it.
  return isDone() ? state_->data : empty;
}

std::string WebRequest::text() const {
  const std::string& d = data();
  // The bytes EF BB BF 68 69 give "hi"; a body shorter than three bytes is returned unchanged.
  if (d.size() >= 3 && d.compare(0, 3, "\xEF\xBB\xBF") == 0) return d.substr(3);
  return d;
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  std::lock_guard lock(state_->m);
  for (const auto& [n, v] : state_->responseHeaders)
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0) return v;
  return {};
}

void WebRequest::Abort() {
  // A request that was never sent is only marked, as the worker has nothing to cancel for it.
  if (!state_->MarkAborted()) return;
  if (sent_) WebWorker::Instance().Cancel(state_);
}

void WebRequest::Release() {
  Abort();
  std::lock_guard lock(state_->m);
  // Swapping with a temporary gives the memory back, where clear() may keep the capacity.
  // References from data() see an empty body afterwards.
  std::string().swap(state_->data);
  state_->responseHeaders.clear();
}

WaitUntil WebRequest::UntilDone() const {
  // Captures the state, not this, so the condition can still be tested once the request is gone.
  return WaitUntil{[s = state_] { return s->done.load(std::memory_order_acquire); }};
}

void WebRequest::WaitForActivity(double maxSeconds) {
  if (WebWorker* w = WebWorker::IfStarted()) w->WaitForActivity(maxSeconds);
}
void WebRequest::WaitForCompletion(double maxSeconds) {
  if (WebWorker* w = WebWorker::IfStarted()) w->WaitForCompletion(maxSeconds);
}

}  // namespace engine
