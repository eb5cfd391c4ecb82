#include "app/CueSheetPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace k7 {

namespace {

constexpr int CueTableColumns = 9; // the control-group table has 5

// Room below each page's text for its number.
double FooterHeight(const QTextDocument& doc, QPaintDevice* device)
{
    return QFontMetricsF(doc.defaultFont(), device).height() * 2;
}

void SetHtml(QTextDocument& doc, const std::string& html, QSizeF page)
{
    doc.setHtml(QString::fromStdString(html));
    QTextFrameFormat format = doc.rootFrame()->frameFormat();
    format.setBottomMargin(FooterHeight(doc, doc.documentLayout()->paintDevice()));
    doc.rootFrame()->setFrameFormat(format);
    doc.setPageSize(page);
}

// The extent of the text in rows [first, last) of a table.
void Extend(const QTextDocument& doc, const QTextTable& table, int first, int last, CueSheetRowSpan& span)
{
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    bool any = false;
    for (int r = first; r < last; ++r)
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (!cell.isValid() || cell.row() != r || cell.column() != c) continue; // spanned
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid()) continue;
                const QRectF rect = layout->blockBoundingRect(block);
                span.Top = any ? std::min(span.Top, rect.top()) : rect.top();
                span.Bottom = any ? std::max(span.Bottom, rect.bottom()) : rect.bottom();
                any = true;
            }
        }
}

int PageOf(double y, double pageHeight) { return static_cast<int>(std::floor(y / pageHeight)); }

} // namespace

std::vector<CueSheetRowSpan> CueSheetRowSpans(const QTextDocument& doc)
{
    std::vector<CueSheetRowSpan> spans;
    size_t cue = 0, groupCue = 0;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        const auto* table = qobject_cast<const QTextTable*>(frame);
        if (!table) continue;
        const bool groups = table->columns() != CueTableColumns;
        for (int r = 1; r < table->rows();) { // row 0 holds the headings
            const int rows = groups ? std::max(1, table->cellAt(r, 0).rowSpan()) : 1;
            CueSheetRowSpan span;
            span.ControlGroups = groups;
            span.Cue = groups ? groupCue++ : cue++;
            Extend(doc, *table, r, std::min(r + rows, table->rows()), span);
            spans.push_back(span);
            r += rows;
        }
    }
    return spans;
}

namespace {

// Where the rows of the sheet lie when laid out on one endless page, and how
// far below a table's top its first row starts.
struct FlatSheet {
    std::vector<CueSheetRowSpan> Spans;
    double CueRowOffset = 0;   // a cue table's first row below the top of its page
    double GroupRowOffset = 0; // the same for a control-group table
    double HeadingTop = 0;     // the "Control groups" heading's text
    double HeadingMargin = 0;  // space above that heading on a new page
    double GroupsBelowHeading = 0;
};

bool MeasureFlat(const CueSheet& sheet, QPaintDevice& device, QSizeF page, FlatSheet& flat)
{
    // The longest page a layout handles safely; longer sheets are paged by trial alone.
    constexpr double EndlessPage = 8.0e6;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(&device);
    CueSheetBreaks none;
    none.BeforeControlGroups = false;
    SetHtml(doc, CueSheetHtml(sheet, &none), QSizeF(page.width(), EndlessPage));
    if (doc.pageCount() != 1) return false;
    flat.Spans = CueSheetRowSpans(doc);
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const QTextFrameFormat root = doc.rootFrame()->frameFormat();
    bool cues = false, groups = false;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        const auto* table = qobject_cast<const QTextTable*>(frame);
        if (!table) continue;
        const bool isGroups = table->columns() != CueTableColumns;
        if (isGroups ? groups : cues) continue;
        const auto first = std::find_if(flat.Spans.begin(), flat.Spans.end(),
                                        [&](const CueSheetRowSpan& s) { return s.ControlGroups == isGroups; });
        if (first == flat.Spans.end()) continue;
        // A table that starts a page: its frame at the page's top.
        const double offset =
            first->Top - layout->frameBoundingRect(frame).top() + table->format().topMargin() + root.topMargin();
        (isGroups ? flat.GroupRowOffset : flat.CueRowOffset) = offset;
        (isGroups ? groups : cues) = true;
        if (isGroups) {
            for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
                if (b.text() != QStringLiteral("Control groups") || QTextCursor(b).currentTable()) continue;
                flat.HeadingTop = layout->blockBoundingRect(b).top();
                flat.HeadingMargin = root.topMargin() + b.blockFormat().topMargin();
                flat.GroupsBelowHeading = first->Top - flat.HeadingTop;
            }
        }
    }
    return cues;
}

// The breaks that keep every row on one page, worked out from the rows'
// heights: a row that would reach closer than `reserve` to the end of its
// page's text starts the next page, and so do the rows in `forced`. Offsets
// are taken `slack` generously, so a row is placed no higher here than on paper.
CueSheetBreaks PlanBreaks(const FlatSheet& flat, QSizeF page, double bottomMargin, double slack, double reserve,
                          const CueSheetBreaks& forced)
{
    CueSheetBreaks breaks;
    const double height = page.height();
    const auto pageEnd = [&](int k) { return (k + 1) * height - bottomMargin - reserve; };
    double shift = 0;
    bool inGroups = false;
    double lastBottom = 0;
    for (const CueSheetRowSpan& s : flat.Spans) {
        if (s.ControlGroups && !inGroups) {
            // The control-group table starts a page under its heading.
            inGroups = true;
            const int k = PageOf(lastBottom, height) + 1;
            shift = k * height + flat.HeadingMargin + flat.GroupsBelowHeading + slack - s.Top;
        }
        double top = s.Top + shift, bottom = s.Bottom + shift;
        const int k = PageOf(top, height);
        const bool fits = s.Bottom - s.Top < height - bottomMargin - reserve;
        const bool force = (s.ControlGroups ? forced.ControlGroups : forced.Cues).count(s.Cue) != 0;
        if (s.Cue > 0 && (force || (fits && bottom > pageEnd(k)))) {
            const double moved = (k + 1) * height + (s.ControlGroups ? flat.GroupRowOffset : flat.CueRowOffset) + slack;
            shift += moved - top;
            bottom += moved - top;
            (s.ControlGroups ? breaks.ControlGroups : breaks.Cues).insert(s.Cue);
        }
        lastBottom = bottom;
    }
    return breaks;
}

} // namespace

std::unique_ptr<QTextDocument> LayOutCueSheet(const CueSheet& sheet, QPaintDevice& device, QSizeF page)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&device);
    CueSheetBreaks breaks, forced;
    SetHtml(*doc, CueSheetHtml(sheet, &breaks), page);
    const QTextFrameFormat root = doc->rootFrame()->frameFormat();
    const double height = page.height(), usable = height - root.topMargin() - root.bottomMargin();
    const double slack = QFontMetricsF(doc->defaultFont(), &device).height() / 2;
    double reserve = slack;
    FlatSheet flat;
    const bool planned = MeasureFlat(sheet, device, page, flat);
    // The plan is checked on the pages. A row that still crosses a page break
    // starts a page, and tells how much room above the end of a page a table
    // keeps for its own borders: the rows after it are planned again with that.
    for (size_t round = 0; round <= sheet.Cues.size() + sheet.ControlGroups.size(); ++round) {
        if (planned) {
            breaks = PlanBreaks(flat, page, root.bottomMargin(), slack, reserve, forced);
            SetHtml(*doc, CueSheetHtml(sheet, &breaks), page);
        }
        const std::vector<CueSheetRowSpan> spans = CueSheetRowSpans(*doc);
        const auto cut = std::find_if(spans.begin(), spans.end(), [&](const CueSheetRowSpan& s) {
            const std::set<size_t>& starts = s.ControlGroups ? breaks.ControlGroups : breaks.Cues;
            return s.Cue > 0 && !starts.count(s.Cue) && s.Bottom - s.Top < usable &&
                   PageOf(s.Top, height) != PageOf(s.Bottom, height);
        });
        if (cut == spans.end()) break;
        (cut->ControlGroups ? forced.ControlGroups : forced.Cues).insert(cut->Cue);
        if (planned) {
            const auto same = std::find_if(flat.Spans.begin(), flat.Spans.end(), [&](const CueSheetRowSpan& s) {
                return s.ControlGroups == cut->ControlGroups && s.Cue == cut->Cue;
            });
            if (same != flat.Spans.end()) {
                const double end = (PageOf(cut->Top, height) + 1) * height - root.bottomMargin();
                reserve = std::max(reserve, end - (cut->Top + same->Bottom - same->Top) + slack);
            }
        } else {
            breaks = forced;
            SetHtml(*doc, CueSheetHtml(sheet, &breaks), page);
        }
    }
    return doc;
}

void PrintCueSheetPages(QTextDocument& doc, QPagedPaintDevice& printer)
{
    QPainter painter(&printer);
    if (!painter.isActive()) return;
    const QSizeF page = doc.pageSize();
    const double footer = FooterHeight(doc, &printer);
    const int pages = doc.pageCount();
    for (int k = 0; k < pages; ++k) {
        if (k > 0) printer.newPage();
        const QRectF body(0, k * page.height(), page.width(), page.height() - footer);
        painter.save();
        painter.setClipRect(QRectF(0, 0, page.width(), page.height() - footer));
        painter.translate(0, -body.top());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = body;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(doc.defaultFont());
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, page.height() - footer, page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(k + 1).arg(pages));
    }
}

} // namespace k7
