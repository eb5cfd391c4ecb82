#include "grids/CueNotes.h"
#include "grids/ShowText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "edit/CueEdits.h"
#include "grids/CueGrid.h"
#include "report/CueText.h"
#include "show/Show.h"
#include "util/Text8.h"

namespace k7 {

TCueNotesForm::TCueNotesForm(EditorHost& host, QAction* action, QWidget* parent)
    : tGridForm(host, EditorId::CueNotes, action, parent), notes_(new QPlainTextEdit)
{
    notes_->setObjectName(QStringLiteral("Notes"));
    QFont font = QApplication::font();
    font.setPointSize(10);
    notes_->setFont(font);
    notes_->installEventFilter(this);
    // Notes hold MaxTextBytes bytes as stored (a line break takes two): typing or
    // pasting past that is refused, the text that does not fit is not taken.
    connect(notes_->document(), &QTextDocument::contentsChange, this, [this](int at, int, int added) {
        if (added <= 0) return;
        const QString text = notes_->toPlainText();
        const size_t bytes = static_cast<size_t>(text.size() + text.count(QLatin1Char('\n')));
        if (bytes <= MaxTextBytes) return;
        size_t over = bytes - MaxTextBytes;
        int cut = 0;
        const int end = std::min<int>(at + added, static_cast<int>(text.size()));
        while (over > 0 && cut < end - at) {
            const QChar ch = text[end - 1 - cut++];
            over -= std::min<size_t>(over, ch == QLatin1Char('\n') ? 2 : 1);
        }
        QTextCursor cursor(notes_->document());
        cursor.setPosition(end - cut);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
    setWidget(notes_);
    activation_ = connect(
        this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
            const bool was = oldState.testFlag(Qt::WindowActive), is = newState.testFlag(Qt::WindowActive);
            if (was && !is) StoreNotes();
            if (is && !was) notes_->setFocus();
        });
    // Clicks elsewhere and the main window closing store the notes first (see eventFilter).
    qApp->installEventFilter(this);
}

QSize TCueNotesForm::DefaultSize() const
{
    const QFontMetrics fm(notes_->font());
    return QSize(44 * fm.averageCharWidth(), 12 * fm.lineSpacing()) + FrameSize();
}

TCueNotesForm::~TCueNotesForm()
{
    // The sub-window announces its deactivation while it is taken apart; the notes are gone by then.
    disconnect(activation_);
    qApp->removeEventFilter(this);
}

int TCueNotesForm::ShownCueIndex() const
{
    const Show* show = Host().CurrentShow();
    if (!show || show != shownShow_ || !shown_) return -1;
    return CueIndexOf(*show, shown_);
}

QString TCueNotesForm::NotesToText(const std::string& notes) { return QString::fromStdString(NotesText(notes)); }

std::string TCueNotesForm::TextToNotes(const QString& text) { return StoredNotes(StoredText(text)); }

void TCueNotesForm::ShowCue(int cue)
{
    StoreNotes();
    const Show* show = Host().CurrentShow();
    const CueRecord* record = show && cue >= 0 ? GetCue(std::as_const(*show), cue) : nullptr;
    if (!record) return;
    shown_ = record;
    shownShow_ = show;
    shownIndex_ = cue;
    Display(*record, true);
}

void TCueNotesForm::FollowCue()
{
    const Show* show = Host().CurrentShow();
    if (!show || !shown_) return;
    int index = ShownCueIndex();
    if (index < 0) {
        const int count = show->Snapshots.Count();
        // Typing not yet stored belonged to the deleted cue.
        notes_->document()->setModified(false);
        if (count == 0 || show != shownShow_) {
            shown_ = nullptr;
            shownIndex_ = -1;
            setWindowTitle(tr("Cue Notes"));
            notes_->clear();
            notes_->document()->setModified(false);
            return;
        }
        index = std::clamp(shownIndex_, 0, count - 1);
        shown_ = GetCue(std::as_const(*show), index);
    }
    shownIndex_ = index;
    // Notes being typed stay as typed; otherwise the field shows the notes as stored.
    Display(*shown_, !notes_->document()->isModified());
}

void TCueNotesForm::Display(const CueRecord& record, bool loadText)
{
    QString title = tr("Cue Notes - %1").arg(QString::fromStdString(CueNumberText(record.Timing.Number)));
    if (record.Relative()) title += QLatin1Char('R');
    if (!record.Name.empty()) title += QLatin1Char(' ') + ShowText(record.Name);
    setWindowTitle(title);

    QPalette pal = notes_->palette();
    const QPalette defaults = QApplication::palette();
    pal.setColor(QPalette::Base, CueColour(record.Timing.BackColour, defaults.color(QPalette::Base)));
    pal.setColor(QPalette::Text, CueColour(record.Timing.TextColour, defaults.color(QPalette::Text)));
    notes_->setPalette(pal);

    // The same notes again keep the cursor where it is.
    if (loadText && TextToNotes(notes_->toPlainText()) != record.Notes) {
        notes_->setPlainText(NotesToText(record.Notes));
        notes_->document()->setModified(false); // showing is not a change
    }
}

void TCueNotesForm::StoreNotes()
{
    if (!notes_->document()->isModified()) return;
    const int index = ShownCueIndex();
    EditContext* ctx = Host().Edit();
    if (index < 0 || !ctx) return;
    const std::string text = TextToNotes(notes_->toPlainText());
    // Cleared first: the views refreshed below must not store the same text again.
    notes_->document()->setModified(false);
    try {
        CueSetNotes(*ctx, index, text);
    } catch (const std::exception& e) {
        Host().ShowError(QString::fromStdString(e.what()));
    }
}

void TCueNotesForm::closeEvent(QCloseEvent* event)
{
    StoreNotes();
    tGridForm::closeEvent(event);
}

bool TCueNotesForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == notes_ && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape moves on to the next child window, storing the notes on the way.
            StoreNotes();
            if (QMdiArea* area = mdiArea()) area->activateNextSubWindow();
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
        // A command key (Save, Fire, ...) acts on the session: it sees the notes stored.
        if (watched == notes_) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool function = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35;
            if (function || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) StoreNotes();
        }
        break;
    case QEvent::MouseButtonPress:
        if (auto* w = qobject_cast<QWidget*>(watched); w && w != this && !isAncestorOf(w)) StoreNotes();
        break;
    case QEvent::Close:
        if (watched != this && watched == window()) StoreNotes();
        break;
    default: break;
    }
    return tGridForm::eventFilter(watched, event);
}

} // namespace k7
