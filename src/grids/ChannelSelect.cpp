/*
 * Builds a small always-on-top tool window that holds two owner-drawn grids: a fixed 8 by 4 grid
 * of channel sets, and a channel grid whose rows Rebuild derives from the show's input channels
 * and alias library. SelectGrid only works out cell geometry and hit-tests presses. It hands all
 * drawing back to the form's DrawSetCell or DrawChanCell and reports presses through OnClick. The
 * form keeps the cue and control group set by Aim, and every paint reads the current show afresh
 * to highlight what that group holds in that cue. While the pending flag is set, during Rebuild or
 * after SetRebuildPending, channel cells draw nothing. PlaceAt and KeepOnScreen keep the whole
 * framed window on its screen.
 */
#include "grids/ChannelSelect.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "edit/ChannelEdits.h"
#include "edit/ControlGroups.h"
#include "grids/CTGrid.h"
#include "grids/GridForm.h"
#include "grids/GridViews.h"
#include "grids/ShowText.h"
#include "show/Show.h"

namespace k7 {

namespace {

// Text colours of the bank column and of alias rows, also used by the legend labels; Silver is the
// window and gridline colour.
const QColor BankColour(88, 148, 89);
const QColor AliasColour(82, 85, 188);
const QColor Silver(192, 192, 192);
// Cell sizes in pixels; each grid adds a one-pixel gridline between and around its cells.
constexpr int SetCellWidth = 68, ChanCellWidth = 60, CellHeight = 13;

// A channel's record in a cue, or none.
const CueChannelRecord* RecordIn(const Show& show, int cue, const ChannelEntry& channel)
{
    // Callers must test the result, since a cue that GetCue does not find gives null here.
    const CueRecord* c = GetCue(show, cue);
    const ChannelId id = channel.Id();
    return c ? FindCueChannelRecord(c->Channels, ChannelType(id), ChannelNumber(id)) : nullptr;
}

// Control groups are a bitmask with group 1 in bit 0, so group 3 tests mask 4. A null record or a
// group outside 1..MaxControlGroup counts as not a member, which also keeps the shift in range.
bool MemberOf(const CueChannelRecord* record, int group)
{
    return record && group >= 1 && group <= MaxControlGroup && (record->ControlGroups() & (1u << (group - 1)));
}

} // namespace

// ---------------------------------------------------------------- SelectGrid

SelectGrid::SelectGrid(TChannelSelectForm* form, int columns, int cellWidth, int cellHeight, bool channels)
    : form_(form), columns_(columns), cellWidth_(cellWidth), cellHeight_(cellHeight), channels_(channels)
{
    // A 7-point font lets names fit the 13-pixel-high cells.
    QFont f = font();
    f.setPointSize(7);
    setFont(f);
}

void SelectGrid::SetRowCount(int rows)
{
    rows_ = rows;
    // Each cell takes its size plus one gridline pixel, plus one for the far edge. For the set
    // grid, 8 columns of 68 give 8*69+1 = 553 pixels wide, and 4 rows give 4*14+1 = 57 high. The
    // fixed size is what FitToContents measures.
    setFixedSize(columns_ * (cellWidth_ + 1) + 1, rows * (cellHeight_ + 1) + 1);
    update();
}

QRect SelectGrid::CellRect(int column, int row) const
{
    // The origin skips the leading gridline; mousePressEvent inverts this same arithmetic.
    return QRect(1 + column * (cellWidth_ + 1), 1 + row * (cellHeight_ + 1), cellWidth_, cellHeight_);
}

void SelectGrid::Click(int column, int row, Qt::KeyboardModifiers mods)
{
    // Presses outside the grid change nothing, so OnClick only ever sees a valid Col and Row.
    if (column < 0 || column >= columns_ || row < 0 || row >= rows_) return;
    col_ = column;
    row_ = row;
    // The current cell is stored before OnClick runs, so the handler reads the pressed cell
    // through Col() and Row().
    if (OnClick) OnClick(mods);
}

void SelectGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The silver fill shows through the one-pixel gaps as gridlines.
    p.fillRect(rect(), Silver);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            const QRect cell = CellRect(c, r);
            p.save();
            // The clip stops a long name spilling into the next cell; save and restore drop the
            // clip and pen again for each cell.
            p.setClipRect(cell);
            if (channels_)
                form_->DrawChanCell(p, c, r, cell);
            else
                form_->DrawSetCell(p, c, r, cell);
            p.restore();
        }
}

void SelectGrid::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    // Pixel to cell, for example x = 70 with 68-pixel cells gives (70-1)/69 = column 1.
    Click((pos.x() - 1) / (cellWidth_ + 1), (pos.y() - 1) / (cellHeight_ + 1), e->modifiers());
}

// --------------------------------------------------------- TChannelSelectForm

TChannelSelectForm::TChannelSelectForm(EditorHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), host_(host)
{
    setObjectName(QStringLiteral("ChannelSelectForm"));
    // Closing destroys the form, so holders must drop their pointer; closeEvent runs OnClosed
    // first.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Silver);
    setPalette(pal);
    setAutoFillBackground(true);

    // Eight columns by four rows give the 32 sets, numbered row*8+column+1 by SetCellText.
    setGrid_ = new SelectGrid(this, 8, SetCellWidth, CellHeight, false);
    setGrid_->setObjectName(QStringLiteral("SetSelGrid"));
    setGrid_->SetRowCount(4);
    // Nine columns: the bank name in column 0, then the bank's eight channels.
    chanGrid_ = new SelectGrid(this, 9, ChanCellWidth, CellHeight, true);
    chanGrid_->setObjectName(QStringLiteral("ChanSelGrid"));

    auto* legend = new QHBoxLayout;
    // The legend labels take the same colours as the channel grid's texts.
    auto label = [&](const QString& text, const QColor& colour) {
        auto* l = new QLabel(text);
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, colour);
        l->setPalette(lp);
        legend->addWidget(l);
    };
    label(tr("Bank"), BankColour);
    label(tr("Channels &"), Qt::gray);
    label(tr("Aliases"), AliasColour);
    legend->addStretch(1);
    autoMute_ = new QCheckBox(tr("Auto-Muting"));
    const Show* show = CurrentShow();
    // With no show open the box starts checked.
    autoMute_->setChecked(!show || show->AutoMuting);
    connect(autoMute_, &QCheckBox::toggled, this, [this](bool on) {
        // Auto-muting is a setting of the open show.
        if (Show* s = host_.CurrentShow()) s->AutoMuting = on;
    });
    legend->addWidget(autoMute_);
    clear_ = new QPushButton(tr("Clear"));
    QPalette bp = clear_->palette();
    bp.setColor(QPalette::ButtonText, QColor(128, 0, 0));
    clear_->setPalette(bp);
    legend->addWidget(clear_);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(setGrid_);
    layout->addLayout(legend);
    layout->addWidget(chanGrid_);
    layout->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setWidget(body);
    // The body is stretched to the area when the window is taller than the grids need.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // The set grid is added to the shared repaint list; closeEvent and the destructor both remove
    // it again.
    host_.Views().RepaintList.Add(setGrid_);
    Rebuild();
}

TChannelSelectForm::~TChannelSelectForm() { host_.Views().RepaintList.Remove(setGrid_); }

const Show* TChannelSelectForm::CurrentShow() const { return host_.CurrentShow(); }

void TChannelSelectForm::closeEvent(QCloseEvent* e)
{
    host_.Views().RepaintList.Remove(setGrid_);
    if (OnClosed) OnClosed();
    QWidget::closeEvent(e);
}

void TChannelSelectForm::Rebuild()
{
    // Blocks DrawChanCell while rows_ is cleared and refilled, so no paint reads rows that
    // disagree with the grid's row count.
    pending_ = true;
    rows_.clear();
    const Show* show = CurrentShow();
    if (show) {
        const std::vector<const ChannelEntry*> inputs = InputChannels(*show);
        const tPresets* aliases = PresetLibrary(*show, AliasLibrary);
        // Only whole banks get rows: 20 inputs give 2 banks covering channels 1 to 16, and
        // channels 17 to 20 are not shown.
        const int banks = static_cast<int>(inputs.size()) / 8;
        for (int k = 0; k < banks; ++k) {
            const size_t bankRow = rows_.size();
            ChanRow row;
            row.Bank = k;
            // Bank row k holds the 1-based channel numbers 8k+1 to 8k+8.
            for (int c = 0; c < 8; ++c) row.Cells[static_cast<size_t>(c)] = 8 * k + c + 1;
            rows_.push_back(row);
            const int first = 8 * k + 1, last = 8 * k + 8;
            for (int a = 0; aliases && a < aliases->Count(); ++a) {
                const int number = PresetChannelNumber(*aliases, a);
                if (number < first || number > last) continue;
                // Column within the bank, for example channel 12 in bank 1 (first = 9) goes in
                // column 3.
                const int c = number - first;
                // The current-name alias never shows.
                if (GetPreset(*aliases, a)->Record.Name() == inputs[static_cast<size_t>(number - 1)]->Record.Name())
                    continue;
                // Only this bank's alias rows lie past bankRow so far, because the next bank is
                // not yet pushed. The search takes the first of them with a free slot (-1) in this
                // column, or appends a new alias row. Two aliases of channel 12 thus land in the
                // first and second alias rows.
                size_t r = bankRow + 1;
                while (r < rows_.size() && rows_[r].Cells[static_cast<size_t>(c)] >= 0) ++r;
                if (r == rows_.size()) {
                    ChanRow aliasRow;
                    aliasRow.Alias = true;
                    aliasRow.Bank = k;
                    aliasRow.Cells.fill(-1);
                    rows_.push_back(aliasRow);
                }
                rows_[r].Cells[static_cast<size_t>(c)] = a;
            }
        }
    }
    // The grid's row count is set to match rows_ before painting is allowed again.
    chanGrid_->SetRowCount(static_cast<int>(rows_.size()));
    pending_ = false;
    FitToContents();
    chanGrid_->update();
}

void TChannelSelectForm::FitToContents()
{
    // The window grows with its rows as far as the screen allows, then scrolls.
    QWidget* body = scroll_->widget();
    // adjustSize makes the size hint reflect the channel grid's new fixed size.
    body->adjustSize();
    const QSize wanted = body->sizeHint();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Leaves 40 pixels of the screen's height for the window frame, or caps at 800 when there is
    // no screen.
    const int maxHeight = screen ? screen->availableGeometry().height() - 40 : 800;
    int width = wanted.width();
    int height = wanted.height();
    if (height > maxHeight) {
        height = maxHeight;
        // Once capped, the vertical scroll bar's width is added so the bar does not cover the
        // grids.
        width += scroll_->verticalScrollBar()->sizeHint().width();
    }
    resize(width, height);
}

void TChannelSelectForm::Aim(int cue, int group)
{
    cue_ = cue;
    group_ = group;
    // The plain caption is kept when no show is open or the cue is not found.
    QString caption = tr("Select Set, Bank or Channel into CG%1").arg(group);
    if (const Show* show = CurrentShow())
        if (const CueRecord* c = GetCue(std::as_const(*show), cue))
            caption = tr("Select Set, Bank or Channel into CG%1 for Cue %2 %3")
                          .arg(QString::number(group), QString::fromStdString(CueNumberText(c->Timing.Number)),
                               ShowText(c->Name));
    setWindowTitle(caption);
    // Highlights depend on the aim, so both grids repaint; the rows themselves are not rebuilt.
    setGrid_->update();
    chanGrid_->update();
}

void TChannelSelectForm::PlaceAt(const QRect& cell)
{
    // The screen that holds the cell's centre, else the primary screen, else a fixed area.
    const QScreen* screen = QGuiApplication::screenAt(cell.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    // Above the cell, or below it where there is no room above; all of the
    // window with its title bar on the screen.
    const QSize size = FramedSize();
    int left = cell.left();
    // When the window would pass the right edge, its right edge is lined up with the cell's. With
    // area right 1599, cell left 1500 and width 300, 1800 > 1600, so left becomes
    // cell.right()+1-300.
    if (left + size.width() > area.right() + 1) left = cell.right() + 1 - size.width();
    // One pixel of gap above the cell; the bottom-based fallback puts the window just under it.
    int top = cell.top() - 1 - size.height();
    if (top < area.top()) top = cell.bottom() + 1;
    move(KeptInside(QRect(QPoint(left, top), size), area).topLeft());
    // The window system may frame the window differently from the guess: checked again once framed.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
    // A second, later check catches a frame that arrives after the first one.
    QTimer::singleShot(250, this, [this] { KeepOnScreen(); });
}

QSize TChannelSelectForm::FramedSize() const
{
    const QSize framed = frameGeometry().size();
    // Before framing, frameGeometry has the same size as the client area.
    if (framed != size()) return framed;
    // Not framed yet: a title bar and borders of the usual size.
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Guesses 4-pixel borders on each side and the style's title bar height.
    return size() + QSize(8, title + 8);
}

void TChannelSelectForm::KeepOnScreen()
{
    const QScreen* screen = this->screen();
    // Nothing to do without a screen or while hidden.
    if (!screen || !isVisible()) return;
    const QRect frame(frameGeometry().topLeft(), FramedSize());
    const QRect inside = KeptInside(frame, screen->availableGeometry());
    // Moves only when KeptInside shifted the frame.
    if (inside.topLeft() != frame.topLeft()) move(inside.topLeft());
}

QString TChannelSelectForm::ChanCellText(int column, int row, bool& highlighted, QColor& colour) const
{
    highlighted = false;
    colour = Qt::black;
    const Show* show = CurrentShow();
    // Columns run 0..8; anything out of range gives empty black, unhighlighted text.
    if (!show || row < 0 || row >= static_cast<int>(rows_.size()) || column < 0 || column > 8) return {};
    const ChanRow& r = rows_[static_cast<size_t>(row)];
    const std::vector<const ChannelEntry*> inputs = InputChannels(*show);
    // Channel numbers are 1-based; numbers outside the inputs give null.
    auto channelAt = [&](int number) -> const ChannelEntry* {
        return number >= 1 && number <= static_cast<int>(inputs.size()) ? inputs[static_cast<size_t>(number - 1)]
                                                                        : nullptr;
    };
    // Column 0 shows the bank name, empty on alias rows. It is highlighted only when all eight
    // channels are members of the aimed group in the aimed cue.
    if (column == 0) {
        colour = BankColour;
        if (r.Alias) return {};
        bool all = true;
        for (int c = 0; c < 8; ++c) {
            const ChannelEntry* ch = channelAt(r.Cells[static_cast<size_t>(c)]);
            all = all && ch && MemberOf(RecordIn(*show, cue_, *ch), group_);
        }
        highlighted = all;
        return ShowText(show->BankNames.Name(r.Bank));
    }
    // Columns 1..8 map to Cells 0..7.
    const size_t c = static_cast<size_t>(column - 1);
    if (!r.Alias) {
        const ChannelEntry* ch = channelAt(r.Cells[c]);
        if (!ch) return {};
        const CueChannelRecord* rec = RecordIn(*show, cue_, *ch);
        // The record's name must also match the channel's name, which tells the channel apart from
        // an alias under the same number.
        highlighted = MemberOf(rec, group_) && RecordNameMatches(*rec, ch->Record.Name());
        return ShowText(ch->Record.Name());
    }
    colour = AliasColour;
    const tPresets* aliases = PresetLibrary(*show, AliasLibrary);
    const Preset* alias = aliases ? GetPreset(*aliases, r.Cells[c]) : nullptr;
    if (!alias) return {};
    // An alias cell's channel comes from its bank and column, for example bank 1, column 4 gives
    // channel 12.
    const ChannelEntry* ch = channelAt(8 * r.Bank + column);
    const CueChannelRecord* rec = ch ? RecordIn(*show, cue_, *ch) : nullptr;
    // The same channel record, highlighted when its name matches this alias's name.
    highlighted = MemberOf(rec, group_) && RecordNameMatches(*rec, alias->Record.Name());
    return ShowText(alias->Record.Name());
}

QString TChannelSelectForm::SetCellText(int column, int row, bool& highlighted) const
{
    highlighted = false;
    const Show* show = CurrentShow();
    if (!show) return {};
    // Set number from the cell, for example row 2, column 3 gives set 20.
    const int set = row * 8 + column + 1;
    const std::string title = show->ChannelSets.Name(set);
    const CueChannelRecord* group = ControlGroupRecord(*show, cue_, group_);
    // A set is highlighted when the group's record in the aimed cue bears the set's name.
    highlighted = group && group->Name() == title;
    return ShowText(title);
}

void TChannelSelectForm::DrawChanCell(QPainter& p, int column, int row, const QRect& rect) const
{
    if (pending_) return;
    bool highlighted = false;
    QColor colour;
    const QString text = ChanCellText(column, row, highlighted, colour);
    p.fillRect(rect, highlighted ? palette().color(QPalette::Highlight) : QColor(Qt::white));
    p.setPen(highlighted ? palette().color(QPalette::HighlightedText) : colour);
    p.drawText(rect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
}

void TChannelSelectForm::DrawSetCell(QPainter& p, int column, int row, const QRect& rect) const
{
    const Show* show = CurrentShow();
    if (!show) return;
    bool highlighted = false;
    const QString text = SetCellText(column, row, highlighted);
    p.fillRect(rect, highlighted ? palette().color(QPalette::Highlight) : QColor(Qt::white));
    // Centres a 12-pixel band; in 13-pixel cells (13-12)/2 = 0, so the swatch starts at the cell
    // top.
    const int top = rect.top() + std::max(0, (rect.height() - 12) / 2);
    p.setPen(Qt::black);
    // The set's stored colour fills a 7 by 11 swatch; the text starts 12 pixels in, past it.
    p.setBrush(ColourFromBgr(show->ChannelSets.Colour(row * 8 + column + 1)));
    p.drawRect(QRect(rect.left() + 2, top, 7, 11));
    p.setPen(highlighted ? palette().color(QPalette::HighlightedText) : QColor(Qt::black));
    p.drawText(rect.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace k7
