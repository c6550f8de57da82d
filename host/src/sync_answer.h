// An answer that owns its text, for the sync interface's dynamic bodies
// (file bytes, JSON); `view()` hands it to the connection as an Answer.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "routes.h"

namespace host::sync {

struct OwnedAnswer {
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Valid while this answer lives and is not changed.
  Answer view() const {
    Answer a;
    a.status = status;
    for (const auto& [name, value] : headers) a.headers.emplace_back(name, value);
    a.body = body;
    return a;
  }
};

}  // namespace host::sync
