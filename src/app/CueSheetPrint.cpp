#include "app/CueSheetPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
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

std::unique_ptr<QTextDocument> LayOutCueSheet(const CueSheet& sheet, QPaintDevice& device, QSizeF page)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&device);
    CueSheetBreaks breaks;
    SetHtml(*doc, CueSheetHtml(sheet, &breaks), page);
    const QTextFrameFormat root = doc->rootFrame()->frameFormat();
    const double usable = page.height() - root.topMargin() - root.bottomMargin();
    // Each round moves the first row that crosses a page break to the next
    // page; the rows before it stay where they are.
    for (size_t round = 0; round <= sheet.Cues.size() + sheet.ControlGroups.size(); ++round) {
        const std::vector<CueSheetRowSpan> spans = CueSheetRowSpans(*doc);
        const auto cut = std::find_if(spans.begin(), spans.end(), [&](const CueSheetRowSpan& s) {
            std::set<size_t>& starts = s.ControlGroups ? breaks.ControlGroups : breaks.Cues;
            return s.Cue > 0 && !starts.count(s.Cue) && s.Bottom - s.Top < usable &&
                   PageOf(s.Top, page.height()) != PageOf(s.Bottom, page.height());
        });
        if (cut == spans.end()) break;
        (cut->ControlGroups ? breaks.ControlGroups : breaks.Cues).insert(cut->Cue);
        SetHtml(*doc, CueSheetHtml(sheet, &breaks), page);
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
