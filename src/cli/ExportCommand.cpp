// export: the cue sheet of a show as HTML (for printing) or CSV.
#include <ostream>

#include "cli/ShowReports.h"
#include "report/CueSheet.h"
#include "util/FileIO.h"

namespace k7::cli {

int ExportCommand(const std::filesystem::path& file, SheetFormat format, const std::filesystem::path& out, Streams io)
{
    std::error_code ec;
    const auto isShowFile = [&](const std::filesystem::path& p) {
        return !p.empty() && std::filesystem::equivalent(out, p, ec);
    };
    // A check against writing the sheet over the show. std::filesystem::equivalent needs both
    // paths to exist, which is why out is tested first. An empty path, which is what
    // ExistingPresetFile returns when there is no preset file, never matches. An error in the
    // comparison counts as no match.
    if (!out.empty() && std::filesystem::exists(out, ec) &&
        (isShowFile(file) || isShowFile(ExistingPresetFile(file)))) {
        io.Err << "k7rev: " << out.string() << " is the show itself; the cue sheet was not written\n";
        return ExitUsage;
    }
    Show show;
    LoadResult result;
    // LoadNeeds::Anything lets a show with problems still be exported. Those problems only change
    // the exit status at the end.
    if (int status = LoadSessionFor(show, file, LoadNeeds::Anything, io, &result)) return status;
    const CueSheet sheet = BuildCueSheet(show);
    const std::string text = format == SheetFormat::Html ? CueSheetHtml(sheet) : CueSheetCsv(sheet);
    if (out.empty()) {
        io.Out << text;
    } else {
        try {
            // The text is written with WriteFileAtomic.
            WriteFileAtomic(out, text);
        } catch (const std::exception& e) {
            io.Err << "k7rev: the cue sheet could not be written to " << out.string() << ": " << e.what() << "\n";
            return ExitFileProblem;
        }
    }
    return result.Problems.empty() ? ExitOk : ExitFileProblem;
}

} // namespace k7::cli
