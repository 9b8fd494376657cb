#pragma once

#include "FuzzEntries.h"

#include <cstddef>
#include <cstdint>

namespace strivela::fuzz {

// Feeds one input to entry; aborts, after printing them, when it broke any rule.
int runInput(Entry entry, const uint8_t* data, size_t size);

} // namespace strivela::fuzz
