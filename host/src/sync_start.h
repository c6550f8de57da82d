// The sync folder interface as the host starts it: a fresh secret for its
// page at each start, and the default folder of this user.
#pragma once

#include <memory>

#include "sync_interface.h"

namespace host::sync {

std::unique_ptr<SyncInterface> startSyncInterface();

}  // namespace host::sync
