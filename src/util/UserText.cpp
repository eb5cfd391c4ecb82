/*
 * Passes user texts through an optional installed lookup and fills their numbered placeholders.
 */
#include "util/UserText.h"

namespace k7 {

namespace {

TextLookup InstalledLookup = nullptr;

} // namespace

void SetTextLookup(TextLookup lookup) { InstalledLookup = lookup; }

std::string UserText(const char* context, const char* text)
{
    return InstalledLookup ? InstalledLookup(context, text) : std::string(text);
}

std::string FillArguments(std::string_view text, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '1' after '%' gives index 0; a final '%', or one whose digit has no argument ("%3"
        // with two), is copied as written.
        const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : args.size();
        if (text[i] == '%' && n < args.size() && n < 9) {
            out += args.begin()[n];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace k7
