// Text the tests of both programs, and the door's stand-in, build their logs
// and expected consoles from.
#pragma once

#include <string>

namespace txtest {

// What each program writes first on the console.
inline const std::string kViewBanner =
    "\r\n\nKZB's torvexal up/down-load viewer for TORVEXAL logs 1.00\n\r\n";
inline const std::string kCleanBanner = "\r\n\nKZB's path stripper from TORVEXAL logs 1.00\n\r\n";

// The date and time that start a line of the tests' logs.
inline const std::string kHead = "01-Jan-93 12:00 ";

}  // namespace txtest
