// Asks the program on a loopback port whether it is this host.
#pragma once

#include <chrono>
#include <cstdint>

#include "address_policy.h"

namespace host {

// Requests "/app" from 127.0.0.1:port and tells this host (its mark in the
// answer) from another program (any other answer) and from silence (no
// connection, or nothing back within the time-out).
Occupant askOccupant(std::uint16_t port, std::chrono::milliseconds timeout);

}  // namespace host
