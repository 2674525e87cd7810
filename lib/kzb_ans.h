// KZB_ANS: ANSI colour sequences for PC text-mode colour attribute bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "short_string.h"

namespace tx {

inline constexpr std::string_view ESC = "\x1b[";
inline constexpr std::string_view ANSDEF = "\x1b[0m";
inline constexpr std::string_view ANSCLR = "\x1b[2J";
inline constexpr std::string_view ANSDEL = "\x1b[K";
inline constexpr std::string_view ANSSAVE = "\x1b[s";
inline constexpr std::string_view ANSLOAD = "\x1b[u";
inline constexpr std::string_view ANSKEY = "\x1b[6n";
inline constexpr std::string_view ANSWRAPON = "\x1b[7h";
inline constexpr std::string_view ANSWRAPOFF = "\x1b[7l";

// The select-graphic-rendition sequence for attribute byte a: bits 0-2
// foreground, 3 bright, 4-6 background, 7 blink.
ShortString ANSC(std::uint8_t a);

}  // namespace tx
