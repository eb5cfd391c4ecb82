// The show model as JSON, with stable field names: everything a session and its
// preset file hold, so that two dumps compare equal exactly when the files
// carry the same show. Byte blocks are lower-case hexadecimal text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "show/Show.h"

namespace k7::cli {

std::string HexBytes(std::span<const uint8_t> bytes);
// "0101:03:01" for type 1, number 1, section 3, item 1.
std::string KeyText(ParameterKey key);

// Texts in show files are 8-bit (Windows Latin-1); JSON wants UTF-8. Each byte
// becomes the character of the same code, so no text is lost or rejected.
std::string JsonText(std::string_view text);
// Indented JSON; any text that is still not UTF-8 is replaced, never thrown on.
std::string JsonDump(const nlohmann::json& value);

nlohmann::json CueToJson(const Show& show, int i);
nlohmann::json ShowToJson(const Show& show);

} // namespace k7::cli
