// Windows command lines: the one text a child process receives and splits
// back into arguments (CommandLineToArgvW rules).
#pragma once

#include <string>
#include <vector>

namespace installer {

// One argument as it must appear so that it is read back unchanged.
std::string quoteArgument(const std::string& argument);

// The arguments, each quoted, joined with single spaces.
std::string commandLine(const std::vector<std::string>& arguments);

}  // namespace installer
