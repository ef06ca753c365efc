/*
 * Finds a clip's length, sample rate and channel count by walking the file's chunks or pages,
 * without decoding sound. The constructor picks the walk by format, then checks the length the
 * walk has stored. Both walks compare a claimed size with the bytes left before stepping over it,
 * and any failure throws, so no half-read clip exists.
 */
#include "engine/assets/SoundClip.h"

#include <cstdint>

#include "engine/assets/Texture.h"  // AssetError

namespace engine {

namespace {

// Offsets and sizes are 64-bit throughout: a 32-bit chunk size added to a 32-bit offset wraps,
// and a walk that wraps never ends.
uint64_t Le(const std::string& s, uint64_t at, int bytes) {
  // Goes from the highest byte down: 44 AC 00 00 gives 0xAC44, 44100. There is no bounds check
  // here; callers make sure the bytes exist.
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | uint8_t(s[static_cast<size_t>(at) + i]);
  return v;
}

bool Has(const std::string& s, uint64_t at, const char* tag, size_t n) {
  // The range test comes first, so a tag cut off by the end of the file is just a mismatch. n must
  // be the tag's whole length.
  return at + n <= s.size() && s.compare(static_cast<size_t>(at), n, tag) == 0;
}

std::string Num(uint64_t v) { return std::to_string(v); }

}  // namespace

SoundClip::SoundClip(std::string bytes, std::string format)
    : bytes_(std::move(bytes)), format_(std::move(format)) {
  if (format_ == "wav")
    ReadWav();
  else if (format_ == "ogg")
    ReadOgg();
  else
    throw AssetError("a sound clip of unknown format '" + format_ + "' (wav or ogg)");
  // Negated so that a NaN length would be refused too.
  if (!(seconds_ <= kMaxSeconds))
    throw AssetError("the sound's header claims " + std::to_string(seconds_) + " s, more than " +
                     std::to_string(static_cast<int>(kMaxSeconds)) + " s");
}

void SoundClip::ReadWav() {
  const std::string& b = bytes_;
  if (!Has(b, 0, "RIFF", 4) || !Has(b, 8, "WAVE", 4)) throw AssetError("not a WAV file");
  uint64_t byteRate = 0;
  bool haveFormat = false;
  for (uint64_t at = 12; at + 8 <= b.size();) {
    const uint64_t size = Le(b, at + 4, 4);
    const uint64_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap.
    if (size > b.size() - body)
      throw AssetError("the WAV chunk '" + b.substr(static_cast<size_t>(at), 4) + "' at offset " + Num(at) +
                       " claims " + Num(size) + " bytes, but the file has " + Num(b.size() - body) +
                       " after it");
    if (Has(b, at, "fmt ", 4)) {
      if (size < 16) throw AssetError("the WAV format chunk is " + Num(size) + " bytes, less than 16");
      channels_ = static_cast<int>(Le(b, body + 2, 2));
      // A rate too large for int turns negative here and is refused at the data chunk.
      frequency_ = static_cast<int>(Le(b, body + 4, 4));
      byteRate = Le(b, body + 8, 4);
      haveFormat = true;
    } else if (Has(b, at, "data", 4)) {
      if (!haveFormat) throw AssetError("the WAV data chunk comes before its format chunk");
      if (byteRate == 0 || frequency_ <= 0 || channels_ <= 0)
        throw AssetError("the WAV format chunk gives no sample rate, channels or byte rate");
      // For example, 176400 data bytes at 88200 bytes per second last 2 s. The first data chunk
      // ends the walk.
      seconds_ = static_cast<double>(size) / static_cast<double>(byteRate);
      return;
    }
    // Chunks are padded to even length: a 5-byte body at 20 puts the next header at 26.
    at = body + size + (size & 1);
  }
  throw AssetError("the WAV file has no data chunk");
}

void SoundClip::ReadOgg() {
  const std::string& b = bytes_;
  if (!Has(b, 0, "OggS", 4)) throw AssetError("not an Ogg file");
  uint64_t serial = 0, last = 0, preSkip = 0;
  bool haveLast = false;
  for (uint64_t at = 0; at < b.size();) {
    if (!Has(b, at, "OggS", 4) || at + 27 > b.size())
      throw AssetError("no Ogg page at offset " + Num(at) + " of " + Num(b.size()));
    const uint64_t segments = uint8_t(b[static_cast<size_t>(at) + 26]);
    if (at + 27 + segments > b.size())
      throw AssetError("the Ogg page at offset " + Num(at) + " is cut short");
    uint64_t body = 0;
    // The body length is the sum of the segment table: entries 255 and 10 make 265 bytes.
    for (uint64_t i = 0; i < segments; ++i) body += uint8_t(b[static_cast<size_t>(at + 27 + i)]);
    const uint64_t start = at + 27 + segments;
    if (body > b.size() - start)
      throw AssetError("the Ogg page at offset " + Num(at) + " claims " + Num(body) +
                       " bytes, but the file has " + Num(b.size() - start) + " after its header");
    const uint64_t granule = Le(b, at + 6, 8), pageSerial = Le(b, at + 14, 4);
    if (at == 0) {
      // The first page chooses the stream; pages with another serial are stepped over but do not
      // count towards the length.
      serial = pageSerial;
      if (body >= 16 && Has(b, start, "\x01vorbis", 7)) {
        channels_ = uint8_t(b[static_cast<size_t>(start) + 11]);
        frequency_ = static_cast<int>(Le(b, start + 12, 4));
      } else if (body >= 19 && Has(b, start, "OpusHead", 8)) {
        channels_ = uint8_t(b[static_cast<size_t>(start) + 9]);
        preSkip = Le(b, start + 10, 2);
        frequency_ = 48000;  // Opus positions count at 48 kHz whatever the input rate was
      } else {
        throw AssetError("an Ogg file that holds neither Vorbis nor Opus");
      }
      if (frequency_ <= 0 || channels_ <= 0)
        throw AssetError("the Ogg header gives no sample rate or channels");
    }
    // -1 marks a page on which no packet ends.
    if (pageSerial == serial && granule != ~uint64_t{0}) {
      // Overwritten by each later page, so the stream's final position remains.
      last = granule;
      haveLast = true;
    }
    // Moves on by at least the 27 header bytes, so the walk ends.
    at = start + body;
  }
  if (!haveLast) throw AssetError("the Ogg file has no audio pages");
  // With last 48312 and preSkip 312 at 48000 Hz this is 1 s. The comparison keeps a shorter stream
  // from wrapping below zero.
  seconds_ = static_cast<double>(last > preSkip ? last - preSkip : 0) / frequency_;
}

}  // namespace engine
