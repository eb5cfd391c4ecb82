// Texts a person reads, in the user's language, for code without Qt (the configuration rules of
// OrvantoConfig). Such a text is written as UserText("Context", "Text"), which lupdate collects
// like QT_TRANSLATE_NOOP, or, where it must be a constant, marked with K7_TEXT_NOOP and looked up
// with UserText at its use. The windowed programs install the lookup at start; without one (the
// command-line tools, the tests) every text stays as written.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a constant text for lupdate; it is looked up where it is used.
#define K7_TEXT_NOOP(context, text) text

namespace k7 {

using TextLookup = std::string (*)(const char* context, const char* text);
void SetTextLookup(TextLookup lookup);

// The text in the user's language, or as written.
std::string UserText(const char* context, const char* text);
// The text with %1, %2, ... (up to %9) replaced by the arguments; they are filled in after the
// lookup, so a translation may put them in another order.
std::string FillArguments(std::string_view text, std::initializer_list<std::string_view> args);

} // namespace k7
