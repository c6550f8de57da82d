// A Beast request as the sync interface reads it.
#pragma once

#include <boost/beast/http/message.hpp>
#include <string_view>

#include "sync_interface.h"

namespace host::sync {

// Views into the request's head and body: valid while the request lives.
SyncRequest syncRequestOf(const boost::beast::http::request_header<>& head, std::string_view body);

}  // namespace host::sync
