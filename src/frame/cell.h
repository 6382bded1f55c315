// One cell of a text screen as video memory holds it: the character, then its attribute.
#pragma once

#include <cstdint>

namespace pcbas {

struct Cell {
  uint8_t ch;
  uint8_t attr;
  bool operator==(const Cell&) const = default;
};

}  // namespace pcbas
