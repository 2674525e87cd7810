// KZB_VAR: the maker's small text helpers. Each takes its text by value and
// returns a new short string.
#pragma once

#include <cstdint>

#include "short_string.h"

namespace tx {

// n in decimal, "-" in front when negative, no padding. Counts of these
// programs are 64-bit, so the argument is too; 32-bit values print the same.
ShortString INTTOSTR(std::int64_t n);

// s with leading spaces so that it centres on column w. The target length
// L + w - ceil(L/2) - 1 is taken modulo 256, as an 8-bit column would be.
ShortString STCENTER(ShortString s, std::uint8_t w);

// s cut or padded with trailing spaces to exactly n bytes.
ShortString BLANKAFTER(ShortString s, std::uint8_t n);

// s with a backslash appended unless its last byte already is one.
ShortString ADDBACKSLASH(ShortString s);

}  // namespace tx
