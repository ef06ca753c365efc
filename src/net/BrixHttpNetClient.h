#pragma once
// JSON requests to the game's servers for the scripts. Each call starts its own frame task on
// this singleton and returns at once; any number may be in flight, and each callback runs on the
// main thread when its request completes, in completion order. Every failure reaches the
// callback as none; only the POST and PUT routines log it ("PostError: <failure kind>").
//
// On the wire all three send User-Agent, Content-Type "application/json" and Accept
// "application/json", in that order. GetJsonAsync sends a GET; PostJsonAsync a POST whose body is
// the JSON text in the form-data escaping (EscapeFormData); PutJsonAsync also a POST, with the
// JSON text's UTF-8 bytes unchanged. No time-out, no retry.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/BrixSingleton.h"
#include "engine/Task.h"

namespace engine {
class WebRequest;
}

namespace brix {

class BrixHttpNetClient : public BrixSingleton<BrixHttpNetClient> {
 public:
  // Receives the response text, or none when the request failed. May itself be empty.
  using ResponseCallback = std::function<void(const std::optional<std::string>& text)>;

  static constexpr const char* kUserAgent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/58.0.3029.110 Safari/537.36";

  void GetJsonAsync(const std::string& url, ResponseCallback callback);
  void PostJsonAsync(const std::string& url, const std::optional<std::string>& jsonStr,
                     ResponseCallback callback);
  void PutJsonAsync(const std::string& url, const std::optional<std::string>& jsonStr,
                    ResponseCallback callback);

  // The POST body: space as "%20"; control bytes, bytes above 0x7E and the characters
  // @ & ; : < > = ? " ' / \ ! # % + $ , { } | ^ [ ] ` as "%" and two lower-case hex digits;
  // every other byte as it is. {"a":1} becomes %7b%22a%22%3a1%7d.
  static std::string EscapeFormData(std::string_view utf8);

 protected:
  void InitOnCreate() override {}

 private:
  engine::Task GetJson(std::string url, ResponseCallback callback);
  engine::Task PostJson(std::string url, std::optional<std::string> jsonStr, ResponseCallback callback);
  engine::Task PutJson(std::string url, std::optional<std::string> jsonStr, ResponseCallback callback);
  // Answers the callback for a completed request; `postRoutine` decides the log line.
  static void Deliver(const engine::WebRequest& request, const ResponseCallback& callback, bool postRoutine);
  static void SetJsonHeaders(engine::WebRequest& request);
};

}  // namespace brix
