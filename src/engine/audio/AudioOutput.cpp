#include "engine/audio/AudioOutput.h"

#include "engine/AppLocal.h"

namespace engine {

namespace {
struct AudioSlot {
  std::unique_ptr<AudioOutput> output;
  // Kept by the app, so that the output closes with the app that installed it.
  void Install(App& app, const std::shared_ptr<AudioSlot>& self) { app.KeepUntilEnd(self); }
};
}  // namespace

void AudioOutput::Install(std::unique_ptr<AudioOutput> out) {
  if (AudioSlot* slot = out ? AppLocal<AudioSlot>::Get() : AppLocal<AudioSlot>::Peek())
    slot->output = std::move(out);
}

AudioOutput* AudioOutput::Current() {
  AudioSlot* slot = AppLocal<AudioSlot>::Peek();
  return slot ? slot->output.get() : nullptr;
}

}  // namespace engine
