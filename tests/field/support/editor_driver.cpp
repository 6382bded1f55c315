/*
 * Plays a script of steps into a session as key and mouse input, and wraps one GETSTRD call so its
 * results come back in a struct. The script has to be queued before that call, since the polls
 * made inside it use the steps up.
 */
#include "field/support/editor_driver.h"

#include <cstdio>

#include "field/getstrd.h"
#include "pc/keyboard.h"
#include "pc/mouse_driver.h"
#include "pc/video.h"

namespace pcbas::testing {

EditorDriver::EditorDriver(Session& session) : session_(session), pc_(session.pc()) {
  session_.attach_input(*this);
}

EditorDriver::~EditorDriver() {
  session_.detach_input(*this);
}

void EditorDriver::feed(std::vector<std::string> steps) {
  steps_.assign(steps.begin(), steps.end());
  ran_out_ = false;
}

// Each key poll takes the next step; a mouse query's wait gives nothing.
bool EditorDriver::wait(Idle why) {
  if (why != Idle::kKeyPeek && why != Idle::kKeyRead) return true;
  // The release takes a whole poll, ahead of the next step or the final Esc.
  if (release_pending_) {
    pc_.mouse().button(0, false);
    release_pending_ = false;
    return true;
  }
  if (steps_.empty()) {
    ran_out_ = true;
    pc_.keyboard().push_key("Esc");
    return true;
  }
  std::string step = steps_.front();
  steps_.pop_front();
  int col = 0, row = 0;
  if (std::sscanf(step.c_str(), "click:%d,%d", &col, &row) == 2) {
    // Both widths span 640 mouse units: column 10 is x 160 in 40 columns, x 80 in 80.
    const int width = pc_.video().text_columns() <= 40 ? 16 : 8;
    pc_.mouse().move(static_cast<int16_t>(col * width), static_cast<int16_t>(row * 8));
    pc_.mouse().button(0, true);
    release_pending_ = true;
  } else if (step.rfind("text:", 0) == 0) {
    // What the keyboard ring cannot take yet waits for the next poll.
    const size_t typed = pc_.keyboard().push_text(std::string_view(step).substr(5));
    // 5 is the length of "text:"; if "text:abcd" gets 3 characters in, 8 < 9 requeues "text:d".
    if (5 + typed < step.size()) steps_.push_front("text:" + step.substr(5 + typed));
  } else if (!pc_.keyboard().push_key(step)) {
    std::fprintf(stderr, "unknown step %s\n", step.c_str());
    pc_.keyboard().push_key("Esc");
  }
  return true;
}

std::string picture(uint8_t functions, const std::string& body) {
  // The count constructor keeps a function byte of zero.
  return std::string(1, static_cast<char>(functions)) + body;
}

std::string telephone_body() {
  // The literals are split because a hex escape would take the following 9 as another digit.
  return std::string("(\x1b\x03") + "9) \x1b\x03" + "9-\x1b\x04" + "9";
}

EditResult edit(Library& lib, const std::string& field, int16_t text_length, const std::string& pic,
                int16_t cursor, int16_t attribute, int16_t options) {
  BasicString f(field), p(pic);
  EditResult r{"", text_length, cursor, attribute, options};
  GETSTRD(lib, f, r.text_length, p, r.cursor, r.attribute, r.options);
  r.field = f.str();
  return r;
}

}  // namespace pcbas::testing
