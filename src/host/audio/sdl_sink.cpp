#include "host/audio/sdl_sink.h"

#if PCBAS_HAVE_SDL
#include <SDL.h>
#endif

namespace pcbas {

#if PCBAS_HAVE_SDL

namespace {

// A device buffer of about 10 ms: what is heard follows the program closely, and the
// speaker's own thread keeps 20 ms queued ahead of it.
constexpr int kDeviceSamples = 512;

}  // namespace

bool SdlAudioSink::available() { return true; }

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(int sample_rate, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceSamples;
  SDL_AudioSpec have{};
  // SDL converts to whatever the device takes.
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (dev == 0) {
    error = std::string("no SDL audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(dev, sample_rate));
}

SdlAudioSink::SdlAudioSink(uint32_t device, int sample_rate) : device_(device), rate_(sample_rate) {}

SdlAudioSink::~SdlAudioSink() {
  finish();
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioSink::write(std::span<const int16_t> samples) {
  if (samples.empty()) return true;
  if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes())) != 0) {
    return false;
  }
  if (!playing()) SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioSink::drain(int max_ms) {
  for (int waited = 0; waited < max_ms && playing() && SDL_GetQueuedAudioSize(device_) > 0;
       waited += 5) {
    SDL_Delay(5);
  }
}

void SdlAudioSink::finish() {
  drain(1000);
  // What the device itself still holds.
  SDL_Delay(static_cast<Uint32>(1000 * kDeviceSamples / rate_ + 1));
}

void SdlAudioSink::idle() {
  drain(200);
  if (SDL_GetQueuedAudioSize(device_) == 0) SDL_PauseAudioDevice(device_, 1);
}

bool SdlAudioSink::playing() const {
  return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

#else

bool SdlAudioSink::available() { return false; }

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(int, std::string& error) {
  error = "built without SDL2 (libsdl2-dev)";
  return nullptr;
}

SdlAudioSink::SdlAudioSink(uint32_t device, int sample_rate) : device_(device), rate_(sample_rate) {}
SdlAudioSink::~SdlAudioSink() = default;
bool SdlAudioSink::write(std::span<const int16_t>) { return false; }
void SdlAudioSink::drain(int) {}
void SdlAudioSink::finish() {}
void SdlAudioSink::idle() {}
bool SdlAudioSink::playing() const { return false; }

#endif

}  // namespace pcbas
