#include "shell_quote.h"

#include <cstddef>

namespace installer {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at text[i], or 0. Overlong forms,
// surrogates and values above U+10FFFF are not valid.
std::size_t validSequenceLength(const std::string& text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  const std::size_t left = text.size() - i;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2))) return 0;
    if (lead == 0xE0 && at(i + 1) < 0xA0) return 0;  // overlong
    if (lead == 0xED && at(i + 1) > 0x9F) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !isContinuation(at(i + 1)) || !isContinuation(at(i + 2)) || !isContinuation(at(i + 3))) return 0;
    if (lead == 0xF0 && at(i + 1) < 0x90) return 0;  // overlong
    if (lead == 0xF4 && at(i + 1) > 0x8F) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// PowerShell ends a single-quoted string at the apostrophe and equally at
// the typographic single quotes U+2018 to U+201B (a profile folder such as
// "O’Neil" has one), so each of them is doubled.
bool isSingleQuote(const std::string& character) {
  if (character == "'") return true;
  // U+2018..U+201B are E2 80 98..9B in UTF-8.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(character[k]); };
  return character.size() == 3 && byte(0) == 0xE2 && byte(1) == 0x80 && byte(2) >= 0x98 && byte(2) <= 0x9B;
}

}  // namespace

std::string quoteForShell(const std::string& text) {
  std::string out = "'";
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = validSequenceLength(text, i);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      const std::string character = text.substr(i, n);
      out += character;
      if (isSingleQuote(character)) out += character;  // written twice: one literal quote
      i += n;
    }
  }
  out += '\'';
  return out;
}

}  // namespace installer
