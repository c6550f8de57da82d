#include <windows.h>
#include <bcrypt.h>

#include "random_bytes.h"

namespace host {

bool fillRandom(void* data, std::size_t size) {
  if (size > 0xffffffffu) return false;
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(data), static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

}  // namespace host
