// The installation run: one straight sequence of steps. A failure ends the
// run early only where going on would do harm: without the payload, or
// without a written executable, nothing after makes sense.
#pragma once

#include "platform.h"

namespace installer {

void runInstall(Platform& platform);

}  // namespace installer
