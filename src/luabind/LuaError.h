#pragma once
// The two failures of the binding layer. LuaError: a Lua error that reached C++ (a chunk that does
// not compile or fails while running, a script callback that raises); it keeps the Lua message
// and the Lua traceback apart so a host can log them the way it wants. BindError: the binding was
// used wrongly from C++ (an unregistered type, a base registered after its derived class).
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace luab {

class LuaError : public std::runtime_error {
 public:
  LuaError(std::string message, std::string traceback)
      : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {
    raised.fetch_add(1, std::memory_order_relaxed);
  }
  // How many script errors reached C++ in this process, whoever caught them: what a strict run
  // (continuous integration) fails on.
  static uint64_t Raised() { return raised.load(std::memory_order_relaxed); }
  // The error value as Lua reported it, "Main:3: attempt to index a nil value".
  const std::string& message() const { return message_; }
  // "stack traceback:\n\t..." as Lua writes it; empty when there was none to take.
  const std::string& traceback() const { return traceback_; }

 private:
  std::string message_;
  std::string traceback_;
  static inline std::atomic<uint64_t> raised{0};
};

struct BindError : std::logic_error {
  using std::logic_error::logic_error;
};

}  // namespace luab
