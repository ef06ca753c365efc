/*
 * Turns clips into decoded mixer chunks and plays them on a fixed set of channels, handing out
 * voice numbers in place of channel numbers. Play() gets its chunk from the cache, decoding on
 * first use, and records the new voice in voiceOf; the other voice calls look the channel up
 * there. A voice whose channel has been reused is no longer found, so a late Stop() or SetVolume()
 * cannot touch the newer sound.
 */
#include "engine/audio/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/assets/SoundClip.h"

namespace engine {

namespace {
constexpr int kChannels = 32;
// Scales 0..1 to the mixer's integer range: 0.5 gives 64 of 128.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME)); }
}  // namespace

struct SdlAudio::Impl {
  struct CachedChunk {
    Ref<SoundClip> owner;
    Mix_Chunk* chunk;  // nullptr: the device could not decode it
  };
  std::map<const SoundClip*, CachedChunk> chunks;
  std::vector<int> voiceOf = std::vector<int>(kChannels, 0);  // per channel
  int nextVoice = 0;
  int frequency = 0, channels = 0;
  Uint16 format = 0;

  void Release(Mix_Chunk* chunk) {
    if (!chunk) return;
    for (int ch = 0; ch < kChannels; ++ch)
      if (Mix_GetChunk(ch) == chunk) Mix_HaltChannel(ch);
    Mix_FreeChunk(chunk);
  }

  // Chunks of clips that have gone are freed here, on the main thread, after their channels stop.
  void Sweep() {
    for (auto it = chunks.begin(); it != chunks.end();) {
      if (it->second.owner) {
        ++it;
        continue;
      }
      Release(it->second.chunk);
      it = chunks.erase(it);
    }
  }

  // A failed decode is cached as nullptr too, so a living clip is tried and warned about once. If
  // a new clip has the address of one that has gone, the empty owner sends it past the cache, and
  // Sweep() frees the old chunk before its slot is overwritten.
  Mix_Chunk* ChunkFor(const SoundClip& clip) {
    auto it = chunks.find(&clip);
    if (it != chunks.end() && it->second.owner) return it->second.chunk;
    Sweep();
    const std::string& b = clip.bytes();
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(b.data(), static_cast<int>(b.size())), 1);
    if (!chunk) Log::WarningF("cannot decode the sound '{0}': {1}", clip.name(), Mix_GetError());
    chunks[&clip] = {Ref<SoundClip>(const_cast<SoundClip*>(&clip)), chunk};
    return chunk;
  }

  int ChannelOf(int voice) const {
    if (voice <= 0) return -1;
    for (int ch = 0; ch < kChannels; ++ch)
      if (voiceOf[static_cast<size_t>(ch)] == voice) return ch;
    return -1;
  }
};

SdlAudio::SdlAudio() : impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw std::runtime_error(std::string("SDL audio: ") + SDL_GetError());
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    Log::WarningF("SDL_mixer cannot decode Ogg: {0}", Mix_GetError());
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    // The destructor does not run when the constructor throws, so the steps so far are undone
    // here; the message is copied before those calls.
    std::string why = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("SDL_mixer: " + why);
  }
  Mix_AllocateChannels(kChannels);
  Mix_QuerySpec(&impl_->frequency, &impl_->format, &impl_->channels);
}

SdlAudio::~SdlAudio() {
  Mix_HaltChannel(-1);
  for (auto& [clip, c] : impl_->chunks)
    if (c.chunk) Mix_FreeChunk(c.chunk);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudio::Play(const SoundClip& clip, bool loop, float volume) {
  Mix_Chunk* chunk = impl_->ChunkFor(clip);
  if (!chunk) return 0;
  int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (ch < 0 || ch >= kChannels) return 0;
  // A channel keeps its volume between sounds, so each play sets it anew.
  Mix_Volume(ch, MixVolume(volume));
  int voice = ++impl_->nextVoice;
  if (voice <= 0) voice = impl_->nextVoice = 1;
  impl_->voiceOf[static_cast<size_t>(ch)] = voice;
  return voice;
}

void SdlAudio::SetVolume(int voice, float volume) {
  int ch = impl_->ChannelOf(voice);
  if (ch >= 0) Mix_Volume(ch, MixVolume(volume));
}

void SdlAudio::Stop(int voice) {
  int ch = impl_->ChannelOf(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  impl_->voiceOf[static_cast<size_t>(ch)] = 0;
}

// A voice that ended by itself keeps its entry in voiceOf until the channel is reused, so the
// mixer is asked as well.
bool SdlAudio::IsPlaying(int voice) const {
  int ch = impl_->ChannelOf(voice);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

double SdlAudio::DecodedSeconds(const SoundClip& clip) {
  Mix_Chunk* chunk = impl_->ChunkFor(clip);
  const Impl& m = *impl_;
  int bytesPerFrame = (SDL_AUDIO_BITSIZE(m.format) / 8) * m.channels;
  if (!chunk || bytesPerFrame <= 0 || m.frequency <= 0) return 0;
  // Chunks hold samples in the device's format: at 16-bit stereo and 44100 Hz a frame is 4 bytes,
  // so 88200 bytes last 0.5 seconds.
  return static_cast<double>(chunk->alen) / bytesPerFrame / m.frequency;
}

}  // namespace engine
