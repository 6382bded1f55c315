#include "field/cnfgsd.h"

namespace pcbas {

namespace {

constexpr int16_t kMaxTabWidth = 10;

void shape_setting(uint16_t& setting, int16_t& argument) {
  if (argument != 0) setting = as_unsigned(argument);
  argument = static_cast<int16_t>(setting);
}

}  // namespace

void CNFGSD(Library& lib, int16_t& overwrite_shape, int16_t& insert_shape, int16_t& fill,
            int16_t& tab_width, StringDescriptor& brackets) {
  EditorSettings& s = lib.editor;
  shape_setting(s.insert_shape, insert_shape);
  shape_setting(s.overwrite_shape, overwrite_shape);
  if (fill != 0) s.fill = low_byte(fill);
  set_low_byte(fill, s.fill);
  if (tab_width >= 0 && tab_width <= kMaxTabWidth) s.tab_width = as_unsigned(tab_width);
  tab_width = static_cast<int16_t>(s.tab_width);
  const auto pair = bytes_of(brackets);
  // One character has no right bracket to give; the right one stays as it was.
  if (!pair.empty()) s.left_bracket = pair[0];
  if (pair.size() >= 2) s.right_bracket = pair[1];
}

}  // namespace pcbas
