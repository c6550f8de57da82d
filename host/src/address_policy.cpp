#include "address_policy.h"

#include <cstdlib>
#include <string>

namespace host {

std::vector<std::uint16_t> candidatePorts(const char* portSetting) {
  long first = kFirstPort;
  if (portSetting && *portSetting) {
    char* end = nullptr;
    const long v = std::strtol(portSetting, &end, 10);
    if (*end == '\0' && v >= 0 && v + kPortCount - 1 <= 65535) first = v;
  }
  std::vector<std::uint16_t> ports;
  if (first == 0) return ports;
  for (int i = 0; i < kPortCount; ++i) ports.push_back(static_cast<std::uint16_t>(first + i));
  return ports;
}

AddressChoice chooseAddress(const std::vector<std::uint16_t>& candidates,
                            const std::function<std::optional<std::uint16_t>(std::uint16_t)>& tryListen,
                            const std::function<Occupant(std::uint16_t)>& askOccupant,
                            const std::function<void()>& pauseBeforeAskingAgain,
                            const std::function<std::chrono::milliseconds()>& elapsed) {
  for (std::uint16_t port : candidates) {
    for (int ask = 1;; ++ask) {
      if (auto bound = tryListen(port)) return {AddressChoice::Kind::Listening, *bound};
      const Occupant occupant = askOccupant(port);
      if (occupant == Occupant::ThisHost) return {AddressChoice::Kind::AlreadyRunning, port};
      if (occupant == Occupant::OtherProgram) break;
      if (ask >= kOccupantAsks && elapsed() >= kSilentPortPatience) break;
      pauseBeforeAskingAgain();
    }
  }
  if (auto bound = tryListen(0)) return {AddressChoice::Kind::Listening, *bound};
  return {AddressChoice::Kind::CannotListen, 0};
}

}  // namespace host
