/*
 * Sends JSON requests as frame tasks and hands the response text back through a callback. Each
 * public call moves the callback into a coroutine that builds a request, adds the shared headers,
 * sends it, suspends until it is done, passes the outcome to one delivery step and releases it.
 * Each coroutine keeps its request in a local, so overlapping calls share no request state.
 */
#include "net/BrixHttpNetClient.h"

#include "engine/Log.h"
#include "engine/net/WebRequest.h"

namespace brix {
namespace {

bool NeedsEscape(unsigned char c) {
  // The second test catches 0x7F and every byte of a multi-byte UTF-8 character. Space (0x20)
  // meets neither test and is not listed below, so the caller has to handle it first.
  if (c < 0x20 || c > 0x7E) return true;
  switch (c) {
    case '@':
    case '&':
    case ';':
    case ':':
    case '<':
    case '>':
    case '=':
    case '?':
    case '"':
    case '\'':
    case '/':
    case '\\':
    case '!':
    case '#':
    case '%':
    case '+':
    case '$':
    case ',':
    case '{':
    case '}':
    case '|':
    case '^':
    case '[':
    case ']':
    case '`':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string BrixHttpNetClient::EscapeFormData(std::string_view utf8) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size());
  // The bytes must be unsigned: where char is signed, a byte above 0x7F would be negative and c >>
  // 4 would index before the table.
  for (unsigned char c : utf8) {
    if (c == ' ') {
      out += "%20";
    } else if (NeedsEscape(c)) {
      out += '%';
      // For 0xC3 this picks hex[12] and then hex[3], so the UTF-8 pair C3 A9 becomes %c3%a9.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void BrixHttpNetClient::GetJsonAsync(const std::string& url, ResponseCallback callback) {
  StartTask(GetJson(url, std::move(callback)));
}

void BrixHttpNetClient::PostJsonAsync(const std::string& url, const std::optional<std::string>& jsonStr,
                                      ResponseCallback callback) {
  StartTask(PostJson(url, jsonStr, std::move(callback)));
}

void BrixHttpNetClient::PutJsonAsync(const std::string& url, const std::optional<std::string>& jsonStr,
                                     ResponseCallback callback) {
  StartTask(PutJson(url, jsonStr, std::move(callback)));
}

void BrixHttpNetClient::SetJsonHeaders(engine::WebRequest& request) {
  request.SetRequestHeader("User-Agent", kUserAgent);
  request.SetRequestHeader("Content-Type", "application/json");
  request.SetRequestHeader("Accept", "application/json");
  // The game's servers see these three headers and nothing the HTTP stack would add of its own.
  request.SetAcceptCompressed(false);
}

void BrixHttpNetClient::Deliver(const engine::WebRequest& request, const ResponseCallback& callback,
                                bool postRoutine) {
  // The callback runs synchronously and at most once; an empty one is skipped, because calling an
  // empty std::function throws.
  if (request.result() == engine::WebRequestResult::Success) {
    if (callback) callback(request.text());
    return;
  }
  if (postRoutine) engine::Log::ErrorF("PostError: {0}", engine::WebRequestResultName(request.result()));
  if (callback) callback(std::nullopt);
}

// The parameters are taken by value so that the coroutine owns them; a reference could dangle once
// the caller returns while the task is suspended.
engine::Task BrixHttpNetClient::GetJson(std::string url, ResponseCallback callback) {
  auto request = engine::WebRequest::Get(url);
  SetJsonHeaders(*request);
  request->Send();
  co_await request->UntilDone();
  Deliver(*request, callback, false);
  // Released last, because Deliver reads the result and the text from the request.
  request->Release();
}

engine::Task BrixHttpNetClient::PostJson(std::string url, std::optional<std::string> jsonStr,
                                         ResponseCallback callback) {
  // A missing body and an empty string both send an empty body.
  auto request = engine::WebRequest::Post(url, jsonStr ? EscapeFormData(*jsonStr) : std::string());
  SetJsonHeaders(*request);
  request->SetMethod("POST");
  request->Send();
  co_await request->UntilDone();
  Deliver(*request, callback, true);
  request->Release();
}

engine::Task BrixHttpNetClient::PutJson(std::string url, std::optional<std::string> jsonStr,
                                        ResponseCallback callback) {
  // Built as a PUT with the raw body, then switched to POST: it reaches the server as the POST
  // routine's request does, differing only in the body's encoding.
  auto request = engine::WebRequest::Put(url, jsonStr.value_or(std::string()));
  SetJsonHeaders(*request);
  request->SetMethod("POST");
  request->Send();
  co_await request->UntilDone();
  Deliver(*request, callback, true);
  request->Release();
}

}  // namespace brix
