#include "app/CueSheetPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

namespace k7 {

namespace {

// Room below each page's text for its number.
double FooterHeight(const QFont& font, QPaintDevice* device) { return QFontMetricsF(font, device).height() * 2; }

std::shared_ptr<QTextDocument> PageDocument(const CueSheet& sheet, const CueSheetPart& part, QPaintDevice& device,
                                            double width)
{
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&device);
    doc->setHtml(QString::fromStdString(CueSheetPartHtml(sheet, part)));
    doc->setTextWidth(width);
    return doc;
}

// The table of a page's document.
const QTextTable* PageTable(const QTextDocument& doc)
{
    for (QTextFrame* frame : doc.rootFrame()->childFrames())
        if (const auto* table = qobject_cast<const QTextTable*>(frame)) return table;
    return nullptr;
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

// The pages of one table: from the rows' heights on one long document a run
// of rows is guessed for each page, then its own document is laid out and
// given a row less while it is too tall.
void AddPages(const CueSheet& sheet, bool groups, QPaintDevice& device, PrintedSheet& out)
{
    const size_t count = groups ? sheet.ControlGroups.size() : sheet.Cues.size();
    CueSheetPart whole;
    whole.ControlGroups = groups;
    whole.End = count;
    const std::shared_ptr<QTextDocument> all = PageDocument(sheet, whole, device, out.Page.width());
    const std::vector<CueSheetRowSpan> spans = CueSheetRowSpans(*all, 0);
    if (spans.size() != count) return;
    // What a page holds besides its rows: the headings above them, the borders below.
    const double around = count ? DocumentHeight(*all) - (spans.back().Bottom - spans.front().Top) : 0;
    size_t first = 0;
    do {
        CueSheetPart part;
        part.ControlGroups = groups;
        part.Title = out.Pages.empty();
        part.GroupsHeading = groups && first == 0;
        part.First = first;
        size_t end = first + 1;
        while (end < count && spans[end].Bottom - spans[first].Top + around <= out.Body) ++end;
        std::shared_ptr<QTextDocument> doc;
        for (;;) {
            part.End = end;
            doc = PageDocument(sheet, part, device, out.Page.width());
            if (end == first + 1 || DocumentHeight(*doc) <= out.Body) break;
            --end;
        }
        // A run guessed short takes the rows that still fit.
        while (end < count) {
            CueSheetPart more = part;
            more.End = end + 1;
            std::shared_ptr<QTextDocument> longer = PageDocument(sheet, more, device, out.Page.width());
            if (DocumentHeight(*longer) > out.Body) break;
            part = more;
            doc = std::move(longer);
            ++end;
        }
        const std::string& number = groups ? sheet.ControlGroups[first].Number : sheet.Cues[first].Number;
        out.Pages.push_back(
            {part, std::move(doc),
             QStringLiteral("Cue %1%2, continued")
                 .arg(QString::fromStdString(number), groups ? QStringLiteral(" control groups") : QString())});
        first = end;
    } while (first < count);
}

} // namespace

double DocumentHeight(const QTextDocument& doc) { return doc.documentLayout()->documentSize().height(); }

std::vector<CueSheetRowSpan> CueSheetRowSpans(const QTextDocument& doc, size_t firstCue)
{
    std::vector<CueSheetRowSpan> spans;
    const QTextTable* table = PageTable(doc);
    if (!table) return spans;
    // A control-group row names its cue in a cell that spans the cue's rows.
    const bool groups = table->columns() == 5;
    size_t cue = firstCue;
    for (int r = 1; r < table->rows();) { // row 0 holds the headings
        const int rows = groups ? std::max(1, table->cellAt(r, 0).rowSpan()) : 1;
        CueSheetRowSpan span;
        span.Cue = cue++;
        Extend(doc, *table, r, std::min(r + rows, table->rows()), span);
        spans.push_back(span);
        r += rows;
    }
    return spans;
}

PrintedSheet LayOutCueSheet(const CueSheet& sheet, QPaintDevice& device, QSizeF page)
{
    PrintedSheet out;
    out.Page = page;
    out.Body = page.height() - FooterHeight(QTextDocument().defaultFont(), &device);
    AddPages(sheet, false, device, out);
    AddPages(sheet, true, device, out);
    return out;
}

void PrintCueSheetPages(const PrintedSheet& sheet, QPagedPaintDevice& printer)
{
    QPainter painter(&printer);
    if (!painter.isActive()) return;
    const QFont font = QTextDocument().defaultFont();
    const double line = QFontMetricsF(font, &printer).height() * 1.5;
    // A page whose only row is taller than a page goes on over the next pages,
    // under a line that names the cue.
    struct Slice {
        const PrintedPage* Page;
        double Top;
    };
    std::vector<Slice> slices;
    for (const PrintedPage& p : sheet.Pages) {
        const double height = DocumentHeight(*p.Doc);
        slices.push_back({&p, 0});
        for (double top = sheet.Body; top < height; top += sheet.Body - line) slices.push_back({&p, top});
    }
    for (size_t k = 0; k < slices.size(); ++k) {
        if (k > 0) printer.newPage();
        const Slice& slice = slices[k];
        const double head = slice.Top > 0 ? line : 0;
        painter.setFont(font);
        painter.setPen(Qt::black);
        if (head > 0)
            painter.drawText(QRectF(0, 0, sheet.Page.width(), head), Qt::AlignLeft | Qt::AlignTop,
                             slice.Page->Continued);
        painter.save();
        painter.setClipRect(QRectF(0, head, sheet.Page.width(), sheet.Body - head));
        painter.translate(0, head - slice.Top);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, slice.Top, sheet.Page.width(), sheet.Body - head);
        context.palette.setColor(QPalette::Text, Qt::black);
        slice.Page->Doc->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.drawText(QRectF(0, sheet.Body, sheet.Page.width(), sheet.Page.height() - sheet.Body),
                         Qt::AlignRight | Qt::AlignBottom,
                         QStringLiteral("Page %1 of %2").arg(k + 1).arg(static_cast<qsizetype>(slices.size())));
    }
}

} // namespace k7
