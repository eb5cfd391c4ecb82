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

bool IniFile::load() { return load(path_); }

bool IniFile::load(const std::filesystem::path& path)
{
    path_ = path;
    lines_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    const Bytes data = ReadWholeFile(path);
    parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return true;
}

void IniFile::parse(std::string_view text)
{
    lines_.clear();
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
        line.raw = std::string(raw);
        std::string_view t = Trim(raw);
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            section = std::string(Trim(t.substr(1, t.find(']') - 1)));
            line.header = true;
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            const auto eq = t.find('=');
            if (eq != std::string_view::npos) {
                line.keyLine = true;
                line.key = std::string(Trim(t.substr(0, eq)));
            }
        }
        line.section = section;
        lines_.push_back(std::move(line));
    }
}

std::string IniFile::text() const
{
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        if (i + 1 < lines_.size() || finalEol_) out += eol_;
    }
    return out;
}

void IniFile::save() const { save(path_); }

void IniFile::save(const std::filesystem::path& path) const { WriteFileAtomic(path, text()); }

std::optional<size_t> IniFile::findHeader(std::string_view section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].header && EqualIgnoringCase(lines_[i].section, section)) return i;
    return std::nullopt;
}

std::optional<size_t> IniFile::findKey(std::string_view section, std::string_view key) const
{
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.keyLine && EqualIgnoringCase(l.section, section) && EqualIgnoringCase(l.key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const auto i = findKey(section, key);
    if (!i) return std::nullopt;
    const std::string& raw = lines_[*i].raw;
    return std::string(Trim(std::string_view(raw).substr(raw.find('=') + 1)));
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const
{
    auto v = value(section, key);
    return v ? *v : std::string(def);
}

long long IniFile::readInteger(std::string_view section, std::string_view key, long long def) const
{
    auto v = value(section, key);
    if (!v || v->empty()) return def;
    long long n = 0;
    const char* first = v->data();
    const char* last = v->data() + v->size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || ptr != last) return def;
    return n;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const
{
    auto v = value(section, key);
    if (!v) return def;
    if (EqualIgnoringCase(*v, "true")) return true;
    if (EqualIgnoringCase(*v, "false")) return false;
    const long long n = readInteger(section, key, def ? 1 : 0);
    return n != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (auto i = findKey(section, key)) {
        Line& l = lines_[*i];
        l.raw = l.key + "=" + std::string(value);
        return;
    }
    Line line;
    line.key = std::string(key);
    line.raw = line.key + "=" + std::string(value);
    line.keyLine = true;
    auto header = findHeader(section);
    if (!header) {
        if (!lines_.empty() && !Trim(lines_.back().raw).empty())
            lines_.push_back(Line{"", lines_.back().section, "", false, false});
        Line h;
        h.raw = "[" + std::string(section) + "]";
        h.section = std::string(section);
        h.header = true;
        lines_.push_back(h);
        line.section = h.section;
        lines_.push_back(line);
        return;
    }
    line.section = lines_[*header].section;
    // After the last non-blank line of the section.
    size_t insertAt = *header + 1;
    for (size_t i = *header + 1; i < lines_.size() && !lines_[i].header; ++i)
        if (!Trim(lines_[i].raw).empty()) insertAt = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, long long value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(std::string_view section) const { return findHeader(section).has_value(); }

bool IniFile::keyExists(std::string_view section, std::string_view key) const
{
    return findKey(section, key).has_value();
}

std::vector<std::string> IniFile::sections() const
{
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.header) out.push_back(l.section);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.keyLine && EqualIgnoringCase(l.section, section)) out.push_back(l.key);
    return out;
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    if (auto i = findKey(section, key)) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*i));
}

void IniFile::eraseSection(std::string_view section)
{
    std::erase_if(lines_,
                  [&](const Line& l) { return (l.header || l.keyLine) && EqualIgnoringCase(l.section, section); });
}

} // namespace k7
