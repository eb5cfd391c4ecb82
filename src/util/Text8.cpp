/*
 * Converts texts between Latin-1 bytes and UTF-8; a Latin-1 byte is the code point of the same
 * value, so only U+0000 to U+00FF come back unchanged.
 */
#include "util/Text8.h"

namespace k7 {

std::string Latin1ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte from 0x80 to 0xBF gives length 0 and so counts as invalid below.
        int length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        uint32_t code = length == 2 ? (c & 0x1Fu) : length == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // A bad or cut-off sequence costs one '?' and one byte; the bytes after it are then read
        // again as leads.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        // E.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9; E2 82 AC gives 0x20AC, one '?' for all three
        // bytes.
        out += code <= 0xFF ? static_cast<char>(code) : '?';
        i += static_cast<size_t>(length);
    }
    return out;
}

} // namespace k7
