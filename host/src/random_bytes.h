// Bytes from the system's secure random source, for the secret the host
// gives its page (random_bytes_posix.cpp, random_bytes_win32.cpp).
#pragma once

#include <cstddef>

namespace host {

// False when the system gives none.
bool fillRandom(void* data, std::size_t size);

}  // namespace host
