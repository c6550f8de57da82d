#include "startup_check.h"

namespace host {

std::optional<std::string> cannotServe(std::size_t freeDescriptors, bool threadStarted) {
  if (freeDescriptors < kDescriptorsToServe)
    return "Tovrelin cannot start: free file descriptors: " + std::to_string(freeDescriptors) + " of the " +
           std::to_string(kDescriptorsToServe) + " that serving the page needs (raise the limit, for example with ulimit -n).";
  if (!threadStarted) return std::string("Tovrelin cannot start: the system gives it no thread to serve the page with.");
  return std::nullopt;
}

}  // namespace host
