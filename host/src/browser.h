// Hands a web address to the user's browser without waiting for it.
#pragma once

#include <string>

namespace host {

// Starts the platform's opener for the URL and returns at once. A failure to
// start it is not reported: the host serves anyway.
void openBrowser(const std::string& url);

}  // namespace host
