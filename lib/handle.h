// An open file as the system layer hands it out.
#pragma once

#include <cstdint>

namespace tx {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

}  // namespace tx
