// PowerShell single-quoted literals.
#pragma once

#include <string>

namespace installer {

// The text as a PowerShell single-quoted literal: wrapped in apostrophes,
// each single quote doubled (the apostrophe and U+2018 to U+201B), nothing
// else escaped. The text is read as UTF-8; each byte that does not begin a
// valid sequence becomes U+FFFD.
std::string quoteForShell(const std::string& text);

}  // namespace installer
