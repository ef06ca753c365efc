#pragma once
// An encoded sound (PCM WAV or Ogg Vorbis/Opus); sound sources play it. The header is read when
// the clip is made, so its length is known without decoding, and a file whose header claims more
// than the file holds is refused there, before anything plays it.
#include <string>

#include "engine/Asset.h"

namespace engine {

class SoundClip final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::SoundClip;
  // No game's sound is an hour long; a header that says so is lying.
  static constexpr double kMaxSeconds = 3600;

  // `format` is "wav" or "ogg". Throws AssetError when the bytes are not such a file, when a
  // chunk or page claims more bytes than the file holds, or when the length is beyond kMaxSeconds.
  SoundClip(std::string bytes, std::string format);
  AssetKind kind() const override { return kKind; }

  const std::string& bytes() const { return bytes_; }
  const std::string& format() const { return format_; }
  // Length in seconds.
  float length() const { return static_cast<float>(seconds_); }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  void ReadWav();
  void ReadOgg();

  std::string bytes_;
  std::string format_;
  double seconds_ = 0;
  int frequency_ = 0;
  int channels_ = 0;
};

}  // namespace engine
