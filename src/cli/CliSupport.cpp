/*
 * Shared helpers for the k7rev commands. They cover making file text safe to print on a terminal,
 * loading a session and its companion preset file with every problem written to the error stream,
 * and turning a command-line argument into a cue index. The load functions return an exit status
 * that a command can return as is. LoadShowFor chains the session load and the preset load, and
 * LoadSessionFor can additionally demand a show that loaded whole and holds cues before an edit or
 * re-save. The cue lookup parses numbers as hundredths and compares them with each cue's
 * Timing.Number.
 */
#include "cli/CliSupport.h"

#include <cctype>
#include <ostream>

#include "session/Container.h"
#include "session/FileAccess.h"
#include "session/PresetFile.h"
#include "util/FileIO.h"

namespace k7::cli {

namespace fs = std::filesystem;

// Bytes from 0x80 upwards, other than the C1 pairs, pass through unchanged, so ordinary UTF-8 text
// survives. For example, ESC followed by "[" becomes \x1b[.
std::string EscapeControls(std::string_view text)
{
    static const char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        // C1 controls arrive as UTF-8 (0xC2 0x80..0x9F).
        if (c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0 &&
            static_cast<unsigned char>(text[k + 1]) >= 0x80) {
            const unsigned char c1 = static_cast<unsigned char>(text[++k]);
            out += "\\x";
            out += Hex[c1 >> 4];
            out += Hex[c1 & 15];
            continue;
        }
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default:
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

std::string TerminalText(std::string text)
{
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        // Only the carriage return of a CR LF pair is dropped. A lone carriage return is kept, so
        // "a\r\nb" becomes "a\nb" while "a\rb" stays as it is.
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
        out += text[k];
    }
    return out;
}

bool IsSessionDirectory(const FileHeader& header)
{
    return FindSection(header, TagConsole).has_value() || FindSection(header, TagCueList).has_value();
}

int LoadSessionFor(Show& show, const fs::path& path, LoadNeeds needs, Streams io, LoadResult* resultOut)
{
    const fs::path file = ResolveShowFile(path);
    std::error_code ec;
    // The existence check uses the resolved file, but the message names the path as the user typed
    // it. The error_code overload keeps a failing check from throwing.
    if (!fs::exists(file, ec)) {
        io.Err << "k7rev: cannot find " << path.string() << "\n";
        return ExitFileProblem;
    }
    // The file is mapped, not read: only the header is looked at before it is known
    // to be a session, and the sections are read where they lie.
    std::shared_ptr<const MappedFile> mapped;
    try {
        mapped = MapShared(file);
    } catch (const std::exception& e) {
        io.Err << "k7rev: " << e.what() << "\n";
        return ExitFileProblem;
    }
    const std::span<const uint8_t> bytes = mapped->Data();
    bool session = false;
    try {
        // A header that cannot be read at all is treated the same as one without console or cue
        // list sections.
        session = IsSessionDirectory(ReadHeader(bytes));
    } catch (const std::exception&) {
        session = false;
    }
    if (!session) {
        io.Err << "k7rev: " << path.string() << " is not a session file\n";
        return ExitFileProblem;
    }

    std::vector<std::string> notices;
    // The hook captures the local notices vector by reference. It is cleared straight after the
    // load so that the show never keeps a hook that points at a vector which no longer exists.
    show.Hooks.UserMessage = [&notices](const std::string& text) { notices.push_back(text); };
    // The values and channel records stay views of the mapping: the lock keeps other
    // writers of this program away until the save, which uses the same mapping.
    LoadResult result = LoadSessionShared(show, mapped, path.string());
    show.Hooks.UserMessage = nullptr;
    // Section problems are printed before the notices the load raised.
    for (const std::string& p : result.Problems) io.Err << "problem: " << p << "\n";
    for (const std::string& n : notices) io.Err << TerminalText(n) << "\n";
    // The result is handed back before the CleanShow checks, so a caller sees the problems even
    // when the load is refused.
    if (resultOut) *resultOut = result;

    if (needs == LoadNeeds::CleanShow) {
        if (!result.Problems.empty()) {
            io.Err << "k7rev: " << path.string() << " has damaged sections; it was not changed\n";
            return ExitFileProblem;
        }
        if (show.Snapshots.Count() == 0) {
            io.Err << "k7rev: " << path.string() << " holds no cues; it was not changed\n";
            return ExitFileProblem;
        }
    }
    return ExitOk;
}

fs::path ExistingPresetFile(const fs::path& sessionPath)
{
    const fs::path presets = CompanionPresetPath(ResolveShowFile(sessionPath));
    std::error_code ec;
    // The path is empty both when no companion path can be formed and when that path is not an
    // existing regular file.
    if (presets.empty() || !fs::is_regular_file(presets, ec)) return {};
    return presets;
}

void LoadCompanionPresets(Show& show, const fs::path& sessionPath, Streams io, LoadResult& result)
{
    const fs::path presets = ExistingPresetFile(sessionPath);
    if (presets.empty()) return;
    // A preset file that fails to load does not fail the command. Its problems and any exception
    // text are printed and added to the session's result, where callers such as diff can decide
    // what to do.
    try {
        const LoadResult p = LoadPresets(show, presets);
        for (const std::string& problem : p.Problems) io.Err << "problem: " << problem << "\n";
        result.Problems.insert(result.Problems.end(), p.Problems.begin(), p.Problems.end());
    } catch (const std::exception& e) {
        io.Err << "problem: " << e.what() << "\n";
        result.Problems.push_back(e.what());
    }
}

int LoadShowFor(Show& show, const fs::path& path, Streams io, LoadResult& result)
{
    // LoadSessionFor returns a non-zero status only on failure, so this exits before the presets
    // are read. Preset problems never change the status returned.
    if (int status = LoadSessionFor(show, path, LoadNeeds::Anything, io, &result)) return status;
    LoadCompanionPresets(show, path, io, result);
    return ExitOk;
}

std::optional<int32_t> ParseCueNumber(const std::string& text)
{
    size_t k = 0;
    bool negative = false;
    // A leading '+' is accepted and ignored. Only '-' negates the final value.
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) negative = text[k++] == '-';
    int64_t whole = 0;
    int digits = 0;
    for (; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k, ++digits) {
        whole = whole * 10 + (text[k] - '0');
        if (whole > 21474836) return std::nullopt;
    }
    int64_t hundredths = 0;
    int decimals = 0;
    // Either '.' or ',' works as the decimal mark. One decimal digit counts as tenths: "2.5" gives
    // whole 2 and hundredths 5×10, so 250, and "3,5" gives 350.
    if (k < text.size() && (text[k] == '.' || text[k] == ',')) {
        for (++k; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k, ++decimals) {
            // A third decimal digit is rejected rather than rounded, so "1.234" gives none.
            if (decimals == 2) return std::nullopt;
            hundredths = hundredths * 10 + (text[k] - '0');
        }
        if (decimals == 1) hundredths *= 10;
    }
    // Trailing text is rejected, as is text without any digit: ".", "+" and the empty string all
    // give none. For example "-1.25" becomes -(100+25) = -125.
    if (k != text.size() || digits + decimals == 0) return std::nullopt;
    const int64_t n = whole * 100 + hundredths;
    return static_cast<int32_t>(negative ? -n : n);
}

std::optional<int> FindCueArgument(const Show& show, const std::string& arg, bool byIndex, std::ostream& err)
{
    const int count = show.Snapshots.Count();
    if (byIndex) {
        size_t used = 0;
        int index = -1;
        try {
            // With byIndex the argument is parsed with std::stoi. The used count makes "3x" fail,
            // because only part of the text was consumed.
            index = std::stoi(arg, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != arg.size() || arg.empty()) {
            err << "k7rev: '" << arg << "' is not a cue index\n";
            return std::nullopt;
        }
        if (index < 0 || index >= count) {
            err << "k7rev: there is no cue at index " << arg << " (the cue list has " << count << " cues)\n";
            return std::nullopt;
        }
        return index;
    }
    const std::optional<int32_t> number = ParseCueNumber(arg);
    if (!number) {
        err << "k7rev: '" << arg << "' is not a cue number\n";
        return std::nullopt;
    }
    std::optional<int> found;
    // The scan continues past the first match so that a duplicated number is reported instead of
    // silently picking the first cue.
    for (int i = 0; i < count; ++i) {
        if (GetCue(show, i)->Timing.Number != *number) continue;
        if (found) {
            err << "k7rev: more than one cue is numbered " << CueNumberText(*number, '.') << "; name it by --index\n";
            return std::nullopt;
        }
        found = i;
    }
    if (!found) err << "k7rev: there is no cue " << CueNumberText(*number, '.') << "\n";
    return found;
}

} // namespace k7::cli
