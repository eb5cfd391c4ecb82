// Show texts (cue names, notes, channel and session names) are 8-bit, as the
// console stores them; windows show and take them as QString.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace k7 {

inline QString ShowText(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Characters the console cannot store become '?'.
inline std::string StoredText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace k7
