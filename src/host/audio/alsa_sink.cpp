#include "host/audio/alsa_sink.h"

#if PCBAS_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace pcbas {

#if PCBAS_HAVE_ALSA

namespace {

// ALSA prints its configuration errors itself; a program without a sound card should
// say so once, in its own words.
void quiet_handler(const char*, int, const char*, int, const char*, ...) {}

// How much sound the device holds: enough to ride out a busy moment, little enough
// that what is heard follows the program closely.
constexpr unsigned kDeviceLatencyUs = 60000;

}  // namespace

struct AlsaSink::Handle {
  snd_pcm_t* pcm = nullptr;
  bool failed = false;
  ~Handle() {
    if (pcm != nullptr) snd_pcm_close(pcm);
  }
};

bool AlsaSink::available() { return true; }

void AlsaSink::quiet_messages() { snd_lib_error_set_handler(quiet_handler); }

std::unique_ptr<AlsaSink> AlsaSink::open(const std::string& device, int sample_rate,
                                         std::string& error) {
  quiet_messages();
  auto h = std::make_unique<Handle>();
  int rc = snd_pcm_open(&h->pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    h->pcm = nullptr;
    error = "cannot open sound device '" + device + "': " + snd_strerror(rc);
    return nullptr;
  }
  rc = snd_pcm_set_params(h->pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                          static_cast<unsigned>(sample_rate), 1, kDeviceLatencyUs);
  if (rc < 0) {
    error = "sound device '" + device + "' refuses 16-bit mono at " +
            std::to_string(sample_rate) + " Hz: " + snd_strerror(rc);
    return nullptr;
  }
  // Start playing once 10 ms are in, not when the whole buffer is full, so that what is
  // heard lags the program as little as it can.
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  if (snd_pcm_sw_params_current(h->pcm, sw) == 0 &&
      snd_pcm_sw_params_set_start_threshold(h->pcm, sw,
                                            static_cast<snd_pcm_uframes_t>(sample_rate / 100)) == 0) {
    snd_pcm_sw_params(h->pcm, sw);
  }
  return std::unique_ptr<AlsaSink>(new AlsaSink(std::move(h)));
}

AlsaSink::AlsaSink(std::unique_ptr<Handle> handle) : h_(std::move(handle)) {}

AlsaSink::~AlsaSink() { finish(); }

bool AlsaSink::write(std::span<const int16_t> samples) {
  if (h_->failed) return false;
  const int16_t* p = samples.data();
  auto left = static_cast<snd_pcm_uframes_t>(samples.size());
  while (left > 0) {
    snd_pcm_sframes_t n = snd_pcm_writei(h_->pcm, p, left);
    if (n < 0) {
      // After finish() the stream wants preparing; an underrun after a silence or a
      // suspend wants recovering.
      if (n == -EBADFD && snd_pcm_prepare(h_->pcm) == 0) continue;
      if (snd_pcm_recover(h_->pcm, static_cast<int>(n), 1) < 0) {
        h_->failed = true;
        return false;
      }
      continue;
    }
    p += n;
    left -= static_cast<snd_pcm_uframes_t>(n);
  }
  return true;
}

void AlsaSink::finish() {
  if (h_ && h_->pcm != nullptr && !h_->failed) snd_pcm_drain(h_->pcm);
}

#else

struct AlsaSink::Handle {};

bool AlsaSink::available() { return false; }

void AlsaSink::quiet_messages() {}

std::unique_ptr<AlsaSink> AlsaSink::open(const std::string&, int, std::string& error) {
  error = "this build has no live sound: it was built without ALSA";
  return nullptr;
}

AlsaSink::AlsaSink(std::unique_ptr<Handle> handle) : h_(std::move(handle)) {}
AlsaSink::~AlsaSink() = default;
bool AlsaSink::write(std::span<const int16_t>) { return false; }
void AlsaSink::finish() {}

#endif

}  // namespace pcbas
