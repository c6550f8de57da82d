#include <system_error>
#include <thread>

#include "startup_check.h"

namespace host {

// Windows sets no per-process limit on sockets that a start could meet.
std::size_t freeDescriptors(std::size_t upTo) { return upTo; }

bool threadCanStart() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace host
