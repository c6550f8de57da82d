// Where the host listens. The page's data live in the browser under the
// page's origin, port included, so the host keeps one address across starts:
// it tries a short list of fixed loopback ports, hands over to a copy of
// itself already serving on one, and only when every candidate belongs to
// another program does it take a port that the system chooses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace host {

// Below 32768: outside the ephemeral ranges of both Windows and Linux.
constexpr std::uint16_t kFirstPort = 28461;
constexpr int kPortCount = 5;

// The candidate ports. TOVRELIN_PORT (tests only) moves the list to start at
// its value; "0" leaves no candidates, so the system chooses.
std::vector<std::uint16_t> candidatePorts(const char* portSetting);

struct AddressChoice {
  enum class Kind { Listening, AlreadyRunning, CannotListen };
  Kind kind = Kind::CannotListen;
  std::uint16_t port = 0;
};

// tryListen(port) binds and listens, returning the bound port (port 0 asks
// the system for one) or nothing when it cannot. answersAsHost(port) asks
// the program on that port whether it is this host.
AddressChoice chooseAddress(const std::vector<std::uint16_t>& candidates,
                            const std::function<std::optional<std::uint16_t>(std::uint16_t)>& tryListen,
                            const std::function<bool(std::uint16_t)>& answersAsHost);

}  // namespace host
