// Any byte stream, cut anywhere, with Esc waits running out at random: the decoder must
// neither crash nor read out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/term/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  pcbas::term::KeyDecoder decoder(data[0] & 1 ? 0x08 : 0x7F);
  decoder.set_kitty(data[0] & 2);
  decoder.set_meta(static_cast<pcbas::term::MetaMode>((data[0] >> 2) % 3));
  decoder.set_quirks({(data[0] & 0x10) != 0, (data[0] & 0x20) != 0});
  const bool reads = data[0] & 0x40;  // each piece as one read of a UTF-8 terminal
  std::vector<pcbas::term::InputEvent> out;
  size_t at = 1;
  while (at < size) {
    size_t len = 1 + data[at] % 16;
    bool wait_ran_out = data[at] & 0x80;
    bool went_quiet = (data[at] & 0x70) == 0x70;  // no byte for long: pastes and strings end
    ++at;
    size_t n = len < size - at ? len : size - at;
    if (reads) {
      decoder.feed_read(data + at, n, out);
    } else {
      decoder.feed(data + at, n, out);
    }
    if (wait_ran_out) decoder.timeout(out);
    if (went_quiet) decoder.quiet(out);
    at += n;
    if (out.size() > 4096) out.clear();
  }
  decoder.timeout(out);
  return 0;
}
