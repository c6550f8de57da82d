#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <vector>

#include "startup_check.h"

namespace host {

std::size_t freeDescriptors(std::size_t upTo) {
  std::vector<int> opened;
  opened.reserve(upTo);
  while (opened.size() < upTo) {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    opened.push_back(fd);
  }
  for (const int fd : opened) close(fd);
  return opened.size();
}

bool threadCanStart() {
  // A small stack: glibc keeps a joined thread's stack for reuse, and one of
  // the full size kept here would let a later connection start a thread
  // that the system would not give it.
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attr, [](void*) -> void* { return nullptr; }, nullptr) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}

}  // namespace host
