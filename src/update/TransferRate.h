#pragma once
// The lowest average speed a transfer may keep: measured over windows of `seconds` one after
// another, each of which must bring `bytesPerSecond` × `seconds` bytes.
#include <cstdint>

namespace brix {

struct RateFloor {
  double bytesPerSecond;
  double seconds;
  double windowStart;
  uint64_t windowBytes;
  double lastRate = 0;  // the average of the window that fell below, for the log

  // True when the window that ends at `now` brought too little; a window that brought enough
  // starts the next one.
  bool Below(double now, uint64_t bytes) {
    if (bytesPerSecond <= 0 || seconds <= 0 || now - windowStart < seconds) return false;
    lastRate = static_cast<double>(bytes - windowBytes) / (now - windowStart);
    if (lastRate < bytesPerSecond) return true;
    windowStart = now;
    windowBytes = bytes;
    return false;
  }
};

}  // namespace brix
