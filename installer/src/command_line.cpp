#include "command_line.h"

#include <cstddef>

namespace installer {

std::string quoteArgument(const std::string& argument) {
  const bool enclose = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
  std::string out;
  if (enclose) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes count only right before a double quote: double them there.
      if (c == '"') out.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    out += c;
  }
  if (enclose) {
    out.append(backslashes, '\\');  // so that the closing quote stays a quote
    out += '"';
  }
  return out;
}

std::string commandLine(const std::vector<std::string>& arguments) {
  std::string out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += ' ';
    out += quoteArgument(arguments[i]);
  }
  return out;
}

}  // namespace installer
