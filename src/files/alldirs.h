// Lists of what is on the disks: every directory of a drive, the entries matching a
// file pattern, and the number of drives. All three reach the disks only through the
// DOS services and leave the current drive, the current directories and the caller's
// transfer area as they found them.
#pragma once

#include <span>
#include <string_view>

#include "frame/basic.h"
#include "frame/library.h"

namespace pcbas {

// Status codes of the lists.
inline constexpr int16_t kListComplete = 0;
// ALLDIRS: the drive cannot be selected or its root entered; ALLFILES: DOS 1.
inline constexpr int16_t kListNoDrive = -1;
inline constexpr int16_t kListIncomplete = -2;  // capacity reached or an element too short

// Every directory of a drive, breadth-first from the root, into capacity string
// elements from first. first comes back as the root text ("C:\" in the caller's case,
// then zero bytes); every later element as a path such as "\DOS\UTIL" and a zero byte.
// drive's first character names the drive. option_status: in, "_" (95) in the low byte
// and n 0-7 in the high byte searches with attribute 10h + n, anything else 10h; out,
// the status. capacity_count: in, the capacity; out, the elements filled (one more than
// written when the status is -2).
//
// With the status -2 the count is read as unsigned (as_unsigned): 32,767 elements filled
// and the one that did not fit make 32,768, which an INTEGER holds as -32,768. A list
// is also incomplete (-2, the count again one more than written) where a folder holds
// more names than DOS can list, or goes from where the walk found it.
void ALLDIRS(Library& lib, StringDescriptor& first, int16_t& capacity_count,
             StringDescriptor& drive, int16_t& option_status);

// The entries a search for pattern (bytes handed to DOS up to a zero byte) with the
// given attribute finds, each laid out in 12 columns into capacity string elements from
// first, which must be at least 12 characters long. capacity_count: in, the capacity;
// out, the names written, or with the status -2 one more than written, read as unsigned
// as ALLDIRS's is.
void ALLFILES(Library& lib, StringDescriptor& pattern, int16_t& attribute, StringDescriptor& first,
              int16_t& capacity_count, int16_t& status);

// The number of the first drive after the current one that cannot be selected: the
// drive letters from A: to the end of the unbroken run after the current drive.
void ALLDRIVES(Library& lib, int16_t& count);

// Lays out a found name from the element's first byte: the part before a period in
// 8 columns, the period in column 9, the extension after it; a name without a period
// alone. Bytes past the last one written keep their contents; nothing goes past the
// element's end.
void FMTFILENAME(std::string_view name, std::span<uint8_t> element);

}  // namespace pcbas
