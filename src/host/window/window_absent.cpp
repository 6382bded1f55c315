// A build without SDL2: no window can be opened, and opening one says why.
#include "host/window/window.h"

namespace pcbas::window {

std::unique_ptr<Window> Window::open(Session&, const WindowOptions&, std::string& error) {
  error = "this build has no window (SDL2 was not found when it was built; install libsdl2-dev)";
  return nullptr;
}

bool Window::available() {
  return false;
}

}  // namespace pcbas::window
