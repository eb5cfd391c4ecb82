/*
 * Keeps an INI file as its list of lines, each holding its raw text, the section it falls under
 * and, for Key=Value lines, the trimmed key. Reads take the first line whose section and key
 * match, ignoring case. Writes edit a line's raw text or insert new lines, so Text gives back
 * every other line as it was read, using the line ending and final-newline choice that Parse
 * recorded.
 */
#include "util/IniFile.h"

#include <charconv>

#include "util/FileIO.h"

namespace k7 {

namespace {

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

} // namespace

bool IniFile::Load() { return Load(path_); }

bool IniFile::Load(const std::filesystem::path& path)
{
    path_ = path;
    lines_.clear();
    std::error_code ec;
    // A failed existence check counts as a missing file; a file that exists but cannot be read
    // throws FileError from ReadWholeFile.
    if (!std::filesystem::exists(path, ec)) return false;
    const Bytes data = ReadWholeFile(path);
    Parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return true;
}

void IniFile::Parse(std::string_view text)
{
    lines_.clear();
    // Any CRLF, or no newline at all, makes every line end in CRLF when written, so "a\nb\r\n" is
    // written back with two CRLFs.
    eol_ = text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos ? "\r\n" : "\n";
    finalEol_ = text.empty() || text.back() == '\n';
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line;
        line.Raw = std::string(raw);
        std::string_view t = Trim(raw);
        // The section name is the trimmed text between '[' and the first ']', and the rest of the
        // line is ignored: "[ Main ] ;x" opens Main.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            section = std::string(Trim(t.substr(1, t.find(']') - 1)));
            line.Header = true;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            // Comment lines (';' or '#') never reach this point. A line without '=' keeps its
            // section but has no key, and "=5" has the empty key.
            const auto eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.KeyLine = true;
                line.Key = std::string(Trim(t.substr(0, eq)));
            }
        }
        line.Section = section;
        lines_.push_back(std::move(line));
    }
}

std::string IniFile::Text() const
{
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].Raw;
        if (i + 1 < lines_.size() || finalEol_) out += eol_;
    }
    return out;
}

void IniFile::Save() const { Save(path_); }

void IniFile::Save(const std::filesystem::path& path) const { WriteFileAtomic(path, Text()); }

std::optional<size_t> IniFile::FindHeader(std::string_view section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].Header && EqualIgnoringCase(lines_[i].Section, section)) return i;
    return std::nullopt;
}

std::optional<size_t> IniFile::FindKey(std::string_view section, std::string_view key) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.KeyLine && EqualIgnoringCase(l.Section, section) && EqualIgnoringCase(l.Key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const
{
    const auto i = FindKey(section, key);
    if (!i) return std::nullopt;
    const std::string& raw = lines_[*i].Raw;
    // The value is everything after the first '=', trimmed, so "a = 1 ;x" gives "1 ;x".
    return std::string(Trim(std::string_view(raw).substr(raw.find('=') + 1)));
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    auto v = Value(section, key);
    return v ? *v : std::string(def);
}

long long IniFile::ReadInteger(std::string_view section, std::string_view key, long long def) const
{
    auto v = Value(section, key);
    if (!v || v->empty()) return def;
    long long n = 0;
    const char* first = v->data();
    const char* last = v->data() + v->size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, n);
    // The whole value must be a number that fits: "+12" gives 12, while "12a" or an overflowing
    // value gives def.
    if (ec != std::errc() || ptr != last) return def;
    return n;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    auto v = Value(section, key);
    if (!v) return def;
    if (EqualIgnoringCase(*v, "true")) return true;
    if (EqualIgnoringCase(*v, "false")) return false;
    // Anything else goes through ReadInteger with def as 0 or 1, so "yes" gives def.
    const long long n = ReadInteger(section, key, def ? 1 : 0);
    return n != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    if (auto i = FindKey(section, key)) {
        Line& l = lines_[*i];
        // A changed line keeps the key's spelling from the file but loses its spacing and anything
        // after the value: "  Speed = 3 ;x" becomes "Speed=7".
        l.Raw = l.Key + "=" + std::string(value);
        return;
    }
    Line line;
    line.Key = std::string(key);
    line.Raw = line.Key + "=" + std::string(value);
    line.KeyLine = true;
    auto header = FindHeader(section);
    if (!header) {
        // A blank separator goes before a new section. It takes the previous line's section, so it
        // still belongs to the section above.
        if (!lines_.empty() && !Trim(lines_.back().Raw).empty())
            lines_.push_back(Line{"", lines_.back().Section, "", false, false});
        Line h;
        h.Raw = "[" + std::string(section) + "]";
        h.Section = std::string(section);
        h.Header = true;
        lines_.push_back(h);
        line.Section = h.Section;
        lines_.push_back(line);
        return;
    }
    line.Section = lines_[*header].Section;
    // After the last non-blank line of the section.
    size_t insertAt = *header + 1;
    // Blank lines at the end of the section stay after the new key, keeping the gap before the
    // next header; comments count as non-blank. When headers repeat, the first block gets the key.
    for (size_t i = *header + 1; i < lines_.size() && !lines_[i].Header; ++i)
        if (!Trim(lines_[i].Raw).empty()) insertAt = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, long long value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view section) const { return FindHeader(section).has_value(); }

bool IniFile::KeyExists(std::string_view section, std::string_view key) const
{
    return FindKey(section, key).has_value();
}

std::vector<std::string> IniFile::Sections() const
{
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.Header) out.push_back(l.Section);
    return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.KeyLine && EqualIgnoringCase(l.Section, section)) out.push_back(l.Key);
    return out;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key)
{
    // Only the first matching line is removed.
    if (auto i = FindKey(section, key)) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*i));
}

void IniFile::EraseSection(std::string_view section)
{
    // Only headers and key lines are removed; comments and blank lines inside the section stay in
    // place.
    std::erase_if(lines_,
                  [&](const Line& l) { return (l.Header || l.KeyLine) && EqualIgnoringCase(l.Section, section); });
}

} // namespace k7
