// Left and right justification of one string into another of fixed width.
#pragma once

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// The destination is blanked first, then gets the source without its leading spaces,
// from its first byte; text past the width is dropped.
void SETL(Library& lib, StringDescriptor& source, StringDescriptor& destination);

// The destination is blanked first, then gets the source without its trailing spaces,
// ending on its last byte; a text wider than the destination keeps its start.
void SETR(Library& lib, StringDescriptor& source, StringDescriptor& destination);

}  // namespace pcbas
