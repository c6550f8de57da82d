// A set of files carried inside the executable, read back whole by name.
// Each executable links exactly one generated set (see cmake/embed.cmake).
#pragma once

#include <optional>
#include <string_view>

namespace embedded {

// The bytes of the named file, or nothing when the set holds no such file.
std::optional<std::string_view> find(std::string_view name);

}  // namespace embedded
