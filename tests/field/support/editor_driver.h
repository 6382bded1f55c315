// Drives the field editor as a user would: each step (a key name, or a click on a
// 0-based cell) is fed when the editor polls and finds nothing waiting, and when the
// steps are used up Esc is typed, so a call always ends.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pcbas/basic_string.hpp"
#include "frame/library.h"
#include "host/session.h"
#include "pc/virtual_pc.h"

namespace pcbas::testing {

// "click:COL,ROW" presses the left button over a cell (0-based); the next step lets it go.
// "text:abc" types each character. Anything else is a key name VirtualPc::push_key knows.
class EditorDriver final : public InputSource {
 public:
  // Attached to the session while it lives.
  explicit EditorDriver(Session& session);
  ~EditorDriver() override;
  EditorDriver(const EditorDriver&) = delete;
  EditorDriver& operator=(const EditorDriver&) = delete;

  void feed(std::vector<std::string> steps);
  bool ran_out() const { return ran_out_; }
  size_t left() const { return steps_.size(); }
  bool wait(Idle why) override;

 private:
  Session& session_;
  VirtualPc& pc_;
  std::deque<std::string> steps_;
  bool release_pending_ = false;
  bool ran_out_ = false;
};

// A compiled picture: the function byte, then the template body as given.
std::string picture(uint8_t functions, const std::string& body = "");

// The 14-position telephone template as a compiled body.
std::string telephone_body();

struct EditResult {
  std::string field;
  int16_t text_length, cursor, attribute, options;
};

// One call: the field bytes, text length, picture, 1-based cursor, attribute, options.
EditResult edit(Library& lib, const std::string& field, int16_t text_length,
                const std::string& picture, int16_t cursor, int16_t attribute, int16_t options);

}  // namespace pcbas::testing
