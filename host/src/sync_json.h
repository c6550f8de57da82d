// The text of the sync interface's answers: JSON strings and numbers, and
// the hex form of the page's secret.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host::sync {

// The text as a quoted JSON string; control characters, '"' and '\' are
// escaped and UTF-8 passes through. Text that is not UTF-8 becomes null,
// never invalid JSON.
std::string jsonString(std::string_view text);

// {"error":"<word>"}
std::string errorJson(std::string_view word);

// Each byte as two lower-case hex digits.
std::string hexText(std::string_view bytes);

}  // namespace host::sync
