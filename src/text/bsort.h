// Sorting a stretch of an INTEGER or string array in place.
//
// The result is the one a neighbour-exchange sort gives that never exchanges equal
// elements: the stable sorted order. Past a hundred or so elements radix sorts reach it in
// linear time on a little working memory (2 bytes an INTEGER, 32 bytes a string),
// comparing string keys only where their first eight bytes agree; shorter stretches take
// a comparison sort, short strings on the stack. Without working memory INTEGER arrays
// take the comparison sort and string arrays merge in place, in O(n log^2 n) exchanges,
// so no sort fails for want of memory.
#pragma once

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Sorts count elements from first, compared as unsigned 16-bit values. order 0 sorts
// descending, any other value ascending. A count below 2 changes nothing.
void BSORTN(Library& lib, int16_t& count, int16_t& first, int16_t& order);

// Sorts count string elements from first on a key of the first L bytes, L being the
// first element's length, bytes compared as signed values. Only the keys move between
// elements: descriptors and the bytes after the key stay where they are. An element
// shorter than L shortens the key of the whole call to its length, so no byte outside
// an element is read or written and every key moves whole.
void BSORTS(Library& lib, int16_t& count, StringDescriptor& first, int16_t& order);

// BSORTS as it runs when no working memory can be had: the same result, in place.
void sort_strings_in_place(Library& lib, int16_t& count, StringDescriptor& first, int16_t& order);

}  // namespace pcbas
