// Whether the host has what serving needs before it takes an address: with
// too few descriptors or no thread to be had it would abort, or print an
// address whose connections it can never take.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace host {

// The listener and its event loop take a handful; the rest are room for a
// browser's parallel connections and the first start's probe.
constexpr std::size_t kDescriptorsToServe = 16;

// The one line to say why the host cannot serve, or nothing when it can.
// `freeDescriptors` counts those that could be opened, up to
// kDescriptorsToServe; `threadStarted`, whether a thread could be started.
std::optional<std::string> cannotServe(std::size_t freeDescriptors, bool threadStarted);

// The descriptors this process could open now, counted up to `upTo` by
// opening them and closing them again (the system's limit and what is open
// already both count).
std::size_t freeDescriptors(std::size_t upTo);

// Whether the system gives this process a thread now.
bool threadCanStart();

}  // namespace host
