#pragma once
// The lowest average speed a transfer may keep: measured over windows of `seconds` one after
// another from its first byte on, each of which must bring `bytesPerSecond` × `seconds` bytes.
// (Waiting for the first byte is the stall time-out's to judge.)
#include <cstdint>

namespace brix {

struct RateFloor {
  double bytesPerSecond;
  double seconds;
  double windowStart;
  uint64_t windowBytes;
  double lastRate = 0;  // the average of the window that fell below, for the log
  bool flowing = false;

  // True when the window that ends at `now` brought too little; a window that brought enough
  // starts the next one.
  bool Below(double now, uint64_t bytes) {
    if (!flowing) {
      if (bytes == windowBytes) return false;
      flowing = true;
      windowStart = now;
      windowBytes = bytes;
      return false;
    }
    if (bytesPerSecond <= 0 || seconds <= 0 || now - windowStart < seconds) return false;
    lastRate = static_cast<double>(bytes - windowBytes) / (now - windowStart);
    if (lastRate < bytesPerSecond) return true;
    windowStart = now;
    windowBytes = bytes;
    return false;
  }
};

}  // namespace brix
