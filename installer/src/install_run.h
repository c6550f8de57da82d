// The installation run: one straight sequence of steps. A failure ends the
// run early only where going on would do harm, and never leaves the user
// without a running copy: without the payload nothing is touched, and an
// executable that cannot be replaced is kept and started again.
#pragma once

#include <chrono>

#include "platform.h"

namespace installer {

// taskkill only asks for the end; the image may stay mapped a moment after.
constexpr std::chrono::milliseconds kReleaseWait{100};
constexpr int kReleaseWaits = 50;  // about five seconds in all

// A hung child must not keep the application from starting.
constexpr std::chrono::milliseconds kTaskkillLimit{15000};
constexpr std::chrono::milliseconds kPowershellLimit{30000};

void runInstall(Platform& platform);

}  // namespace installer
