// Show files and the console link carry 8-bit texts (Windows Latin-1). The
// programs work in UTF-8 (command line, JSON) or QString (windows); these
// convert at that edge, so a name typed as "Café" is stored as the console
// stores it and reads back the same.
#pragma once
#include <string>
#include <string_view>

namespace k7 {

// A stored text (a cue's name or notes) holds at most this many bytes: its length is 16-bit.
constexpr size_t MaxTextBytes = 0xFFFF;

// Each byte becomes the character of the same code.
std::string Latin1ToUtf8(std::string_view text);
// Characters above U+00FF and malformed UTF-8 become '?'.
std::string Utf8ToLatin1(std::string_view text);

} // namespace k7
