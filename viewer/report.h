// The fixed lines of the report.
#pragma once

#include "short_string.h"

namespace tx::view {

constexpr ShortString RUN_OF(char c, std::size_t n) {
  ShortString s;
  while (n-- > 0) s += c;
  return s;
}

constexpr ShortString SPACES(std::size_t n) { return RUN_OF(' ', n); }

inline constexpr char kBar = '\xB3';  // vertical rule

inline constexpr ShortString T1 = ShortString(" ") + "\xDA" + RUN_OF('\xC4', 76) + "\xBF";
inline constexpr ShortString T2 =
    ShortString("\t") + SPACES(7) + "KZB's Online Torvexal up/down-load userstat version 3.0";
inline constexpr ShortString T3 = ShortString(" ") + "\xC0" + RUN_OF('\xC4', 76) + "\xD9" + "\n";
inline constexpr ShortString T4 = "Up/down-load statistics on user : ";
inline constexpr ShortString T5 = SPACES(35) + "\xEC" + " Uploads " + "\xEC";
inline constexpr ShortString T6 = SPACES(34) + "\xEC" + " Downloads " + "\xEC";
inline constexpr ShortString T8 =
    SPACES(25) + "\xEC" + " Press RETURN to continue " + "\xEC" + "\x01" + "\n";

// The credit line, with the credit text chosen at build time.
ShortString T7();

inline constexpr ShortString B1 = SPACES(13) + "\xDA" + RUN_OF('\xC4', 17) + "\xC2" +
                                  RUN_OF('\xC4', 17) + "\xC2" + RUN_OF('\xC4', 14) + "\xBF";
inline constexpr ShortString B2 = SPACES(13) + "\xB3" + "   Upload date   " + "\xB3" +
                                  "   Upload time   " + "\xB3" + "   Filename   " + "\xB3";
inline constexpr ShortString B3 = SPACES(13) + "\xB3" + "  Download date  " + "\xB3" +
                                  "  Download time  " + "\xB3" + "   Filename   " + "\xB3";
inline constexpr ShortString B4 = SPACES(13) + "\xC3" + RUN_OF('\xC4', 17) + "\xC5" +
                                  RUN_OF('\xC4', 17) + "\xC5" + RUN_OF('\xC4', 14) + "\xB4";
inline constexpr ShortString B5 = SPACES(13) + "\xD4" + RUN_OF('\xCD', 17) + "\xCF" +
                                  RUN_OF('\xCD', 17) + "\xCF" + RUN_OF('\xCD', 14) + "\xBE" + "\n";

}  // namespace tx::view
