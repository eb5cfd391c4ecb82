// The printed cue sheet (printer or PDF). The sheet is cut into pages here, one
// document per page, each with its table's headings, so that no cue's row is
// ever cut by a page break: a row that does not fit starts the next page. Only
// a row taller than a whole page goes on over the pages after it, each headed
// "Cue 31.50, continued". The
// control-group table starts a page of its own. Each page carries its number.
#pragma once
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "report/CueSheet.h"

class QPagedPaintDevice;
class QPaintDevice;
class QTextDocument;

namespace k7 {

struct PrintedPage {
    CueSheetPart Part;
    std::shared_ptr<QTextDocument> Doc; // laid out for the page's width
    QString Continued;                  // heads the pages a row longer than a page goes on over
};

struct PrintedSheet {
    QSizeF Page;     // the printable area, in device units
    double Body = 0; // the height a page's document may take (the rest holds its number)
    std::vector<PrintedPage> Pages;
};

// The sheet cut into pages of `page` (device units of `device`).
PrintedSheet LayOutCueSheet(const CueSheet& sheet, QPaintDevice& device, QSizeF page);

// The rows of one page's table, one per cue (for the control-group table, the
// rows of one cue together): where their text lies, in document units.
struct CueSheetRowSpan {
    size_t Cue = 0;
    double Top = 0, Bottom = 0;
};
std::vector<CueSheetRowSpan> CueSheetRowSpans(const QTextDocument& doc, size_t firstCue);

// The height a laid-out document takes.
double DocumentHeight(const QTextDocument& doc);

// Prints the pages, with "Page n of m" below each.
void PrintCueSheetPages(const PrintedSheet& sheet, QPagedPaintDevice& printer);

} // namespace k7
