// The show model as JSON, with stable field names: everything a session and its
// preset file hold, so that two dumps compare equal exactly when the files
// carry the same show. Byte blocks are lower-case hexadecimal text.
#pragma once

#include <nlohmann/json.hpp>

#include "show/Show.h"

namespace k7::cli {

std::string HexBytes(std::span<const uint8_t> bytes);
// "0101:03:01" for type 1, number 1, section 3, item 1.
std::string KeyText(ParameterKey key);

nlohmann::json CueToJson(const Show& show, int i);
nlohmann::json ShowToJson(const Show& show);

}  // namespace k7::cli
