/*
 * Plays 16-bit mono samples by queueing them on an SDL device. Writing opens the device if it is
 * closed and starts it; idling stops it, and a closer thread later closes it. The calling threads
 * and the closer share the device and the rest state under m_. Without SDL, open fails with a
 * message and the other methods do nothing.
 */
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

SDL_AudioDeviceID open_device(int sample_rate) {
  SDL_AudioSpec want{};
  want.freq = sample_rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceSamples;
  SDL_AudioSpec have{};
  // SDL converts to whatever the device takes.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

}  // namespace

bool SdlAudioSink::available() { return true; }

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(int sample_rate, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no SDL audio: ") + SDL_GetError();
    return nullptr;
  }
  const SDL_AudioDeviceID dev = open_device(sample_rate);
  if (dev == 0) {
    error = std::string("no SDL audio device: ") + SDL_GetError();
    // SDL counts subsystem starts, so a failure here gives back the one taken above; after success
    // the destructor does.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(dev, sample_rate));
}

// The thread starts in this list. closer_ is declared last in the class, so all the fields the
// thread reads are set by then.
SdlAudioSink::SdlAudioSink(uint32_t device, int sample_rate)
    : device_(device),
      rate_(sample_rate),
      rest_since_(std::chrono::steady_clock::now()),
      closer_([this] { close_at_rest(); }) {}

SdlAudioSink::~SdlAudioSink() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  rest_.notify_all();
  // Joined without m_, which the closer must retake to wake and see stop_.
  closer_.join();
  std::lock_guard lock(m_);
  finish_locked();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioSink::write(std::span<const int16_t> samples) {
  if (samples.empty()) return true;
  std::lock_guard lock(m_);
  resting_ = false;
  if (device_ == 0) device_ = open_device(rate_);
  if (device_ == 0) return false;
  if (SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes())) != 0) {
    return false;
  }
  // A device opens paused, so the samples are queued before it starts.
  if (!playing_locked()) SDL_PauseAudioDevice(device_, 0);
  return true;
}

// Polls every 5 ms, so 200 allows 40 sleeps. m_ stays held, so no write can add to the queue
// meanwhile. A paused device would never empty it, hence the playing test.
void SdlAudioSink::drain(int max_ms) {
  for (int waited = 0; waited < max_ms && playing_locked() && SDL_GetQueuedAudioSize(device_) > 0;
       waited += 5) {
    SDL_Delay(5);
  }
}

void SdlAudioSink::finish() {
  std::lock_guard lock(m_);
  finish_locked();
}

// An empty queue still leaves one buffer to be heard: at 48000 Hz, 1000 * 512 / 48000 + 1 waits 11
// ms.
void SdlAudioSink::finish_locked() {
  if (device_ == 0) return;
  drain(1000);
  // What the device itself still holds.
  SDL_Delay(static_cast<Uint32>(1000 * kDeviceSamples / rate_ + 1));
}

void SdlAudioSink::idle() {
  {
    std::lock_guard lock(m_);
    if (device_ == 0) return;
    drain(200);
    // Sound still queued keeps the device running, as a pause would cut it off.
    if (SDL_GetQueuedAudioSize(device_) != 0) return;
    SDL_PauseAudioDevice(device_, 1);
    resting_ = true;
    rest_since_ = std::chrono::steady_clock::now();
  }
  rest_.notify_all();
}

// The closer's thread: sleeps until the device stops, then closes it once it has rested
// kRest, unless sound comes first.
void SdlAudioSink::close_at_rest() {
  std::unique_lock lock(m_);
  while (!stop_) {
    if (!resting_) {
      rest_.wait(lock, [&] { return stop_ || resting_; });
      continue;
    }
    const auto until = rest_since_ + kRest;
    // True means a stop or new sound; false means the time ran out at rest.
    if (rest_.wait_until(lock, until, [&] { return stop_ || !resting_; })) continue;
    resting_ = false;
    if (device_ == 0) continue;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
}

bool SdlAudioSink::playing() const {
  std::lock_guard lock(m_);
  return playing_locked();
}

// For callers that hold m_, which cannot be locked twice.
bool SdlAudioSink::playing_locked() const {
  return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
}

#else

bool SdlAudioSink::available() { return false; }

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(int, std::string& error) {
  error = "built without SDL2 (libsdl2-dev)";
  return nullptr;
}

// closer_ gets no thread here, so the default destructor has nothing to join.
SdlAudioSink::SdlAudioSink(uint32_t device, int sample_rate) : device_(device), rate_(sample_rate) {}
SdlAudioSink::~SdlAudioSink() = default;
bool SdlAudioSink::write(std::span<const int16_t>) { return false; }
void SdlAudioSink::drain(int) {}
void SdlAudioSink::finish() {}
void SdlAudioSink::finish_locked() {}
void SdlAudioSink::idle() {}
void SdlAudioSink::close_at_rest() {}
bool SdlAudioSink::playing() const { return false; }
bool SdlAudioSink::playing_locked() const { return false; }

#endif

}  // namespace pcbas
