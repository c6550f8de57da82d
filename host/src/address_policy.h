// Where the host listens. The page's data live in the browser under the
// page's origin, port included, so the host keeps one address across starts:
// it tries a short list of fixed loopback ports, hands over to a copy of
// itself already serving on one, and only when every candidate belongs to
// another program does it take a port that the system chooses.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace host {

// Below 32768: outside the ephemeral ranges of both Windows and Linux.
constexpr std::uint16_t kFirstPort = 28461;
constexpr int kPortCount = 5;

// How often a silent occupant of a port is asked before the port is given
// up: a copy of this host that is merely busy must keep its address, since
// moving on strands the shop's data under the old one.
constexpr int kOccupantAsks = 3;

// How long, from the start, a silent port is asked again before the next is
// taken. Right after an upgrade the old copy's closed connections can keep
// its port refused for a while (Windows binds exclusively), and a new port
// is a new origin: the shop's data would look gone.
constexpr std::chrono::milliseconds kSilentPortPatience{15000};

// The candidate ports. TOVRELIN_PORT (tests only) moves the list to start at
// its value; "0" leaves no candidates, so the system chooses.
std::vector<std::uint16_t> candidatePorts(const char* portSetting);

// What the program on a taken port did when asked for the page.
enum class Occupant {
  ThisHost,      // answered with this host's mark
  OtherProgram,  // answered something else
  Silent,        // gave no answer in time (busy, stopped, or gone)
};

struct AddressChoice {
  enum class Kind { Listening, AlreadyRunning, CannotListen };
  Kind kind = Kind::CannotListen;
  std::uint16_t port = 0;
};

// tryListen(port) binds and listens, returning the bound port (port 0 asks
// the system for one) or nothing when it cannot. askOccupant(port) asks the
// program on that port for the page. pauseBeforeAskingAgain() waits between
// the asks of a silent occupant; the port is tried again after it, since
// the occupant may have ended meanwhile. A silent port is given up once it
// has been asked kOccupantAsks times and kSilentPortPatience has passed
// since the start, as elapsed() tells it.
AddressChoice chooseAddress(const std::vector<std::uint16_t>& candidates,
                            const std::function<std::optional<std::uint16_t>(std::uint16_t)>& tryListen,
                            const std::function<Occupant(std::uint16_t)>& askOccupant,
                            const std::function<void()>& pauseBeforeAskingAgain,
                            const std::function<std::chrono::milliseconds()>& elapsed);

}  // namespace host
