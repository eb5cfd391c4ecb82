// The printed cue sheet (printer or PDF): the sheet's HTML laid out on the
// printer's pages so that no cue's row is cut by a page break. A row that would
// cross one starts the next page, under its table's headings; only a row taller
// than a whole page is still cut. Each page carries its number.
#pragma once
#include <QSizeF>
#include <memory>
#include <vector>

#include "report/CueSheet.h"

class QPagedPaintDevice;
class QPaintDevice;
class QTextDocument;

namespace k7 {

// The sheet laid out for pages of `page` (device units of `device`, the
// printer's printable area).
std::unique_ptr<QTextDocument> LayOutCueSheet(const CueSheet& sheet, QPaintDevice& device, QSizeF page);

// The rows the document's tables hold, one per cue: the cue table's rows, and
// for the control-group table the rows of one cue together. Extents are those
// of their text, in document units.
struct CueSheetRowSpan {
    bool ControlGroups = false; // a row of the control-group table
    size_t Cue = 0;             // index into the sheet's cues
    double Top = 0, Bottom = 0;
    bool HasNumber = false; // its first line holds the cue's number
};
std::vector<CueSheetRowSpan> CueSheetRowSpans(const QTextDocument& doc);

// Prints the laid-out document, one page after the other, with "Page n of m"
// below each.
void PrintCueSheetPages(QTextDocument& doc, QPagedPaintDevice& printer);

} // namespace k7
