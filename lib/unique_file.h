// A temporary file of a name no other file has, in a given directory: both
// programs make their new files this way (TX_VIEW's reports, TX_CLEAN's
// copies) before they put them in place with a rename.
#pragma once

#include <string>
#include <string_view>

#include "handle.h"

namespace tx {

// Creates a new file stem + five hex digits + ".TMP" in dir (see
// create_new_file for shared), trying further names while another file has
// the one tried. It is named for removal on a stop before it is made, so
// that a stop in the moment after takes it too, and stays so named. path gets
// its name, also when the create fails; kNoHandle then, with nothing named
// for removal.
Handle create_unique_file(const std::string& dir, std::string_view stem, bool shared,
                          std::string& path);

}  // namespace tx
