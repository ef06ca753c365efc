#pragma once
// An encoded sound (WAV or Ogg); sound sources play it.
#include <string>

#include "engine/assets/Asset.h"

namespace engine {

class SoundClip final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::SoundClip;
  SoundClip(std::string bytes, std::string format) : bytes_(std::move(bytes)), format_(std::move(format)) {}
  AssetKind kind() const override { return kKind; }

  const std::string& bytes() const { return bytes_; }
  // "wav" or "ogg".
  const std::string& format() const { return format_; }
  // Length in seconds, known for PCM WAV files; 0 otherwise.
  float length() const;

 private:
  std::string bytes_;
  std::string format_;
};

}  // namespace engine
