/*
 * Builds the editor's main window: actions, menus and a toolbar over an MDI area that holds at
 * most one grid editor per EditorId, plus settings, the message strip and the restored placement.
 * User commands run through RunCommand, so a thrown std::exception becomes an error box instead of
 * leaving the event loop. The document holds the show and edit context; the link, offline until
 * SetLink replaces it, is asked on every idle pass, which is hooked to the event loop's
 * aboutToBlock and sets what is enabled. A 40 ms timer drives the local transport, the link
 * watchdog, closing once the leave queues drain, and the channel selector refresh. Message boxes
 * are queued while a link event is being handled.
 */
#include "app/Main.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <utility>

#include "app/Icons.h"
#include "app/MergeCommands.h"
#include "app/ProgressMessage.h"
#include "app/ShowReportWindows.h"
#include "app/UserMessages.h"
#include "edit/CueEdits.h"
#include "edit/CueParameters.h"
#include "edit/ProtocolNumbers.h"
#include "grids/CGTitleGrid.h"
#include "grids/CTGrid.h"
#include "grids/ChannelGrid.h"
#include "grids/CueGrid.h"
#include "grids/CueNotes.h"
#include "grids/MIDIChannelsGrid.h"
#include "grids/MIDIlistGrid.h"
#include "grids/MIDIprogramGrid.h"
#include "grids/RelayGrid.h"
#include "grids/SetGrid.h"
#include "grids/TrackingGrid.h"
#include "show/Show.h"

namespace k7 {

namespace {

// Uses the view's explicit length, so the view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Message boxes show "\r\n" line breaks as one break.
QString BoxText(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// Whether a good part of a window's title bar area lies on one of the screens.
bool OnSomeScreen(const QRect& frame)
{
    // Only a 32 px band from the frame's top is tested; at least 64 px of it, or the whole width
    // of a narrower frame, must be inside one screen's available area.
    const QRect titleArea(frame.left(), frame.top(), frame.width(), 32);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(titleArea);
        // E.g. a frame 800 wide at x -790 shows 10 px on a screen starting at 0, under 64, so that
        // screen does not count.
        if (!shown.isEmpty() && shown.width() >= std::min(64, frame.width())) return true;
    }
    return false;
}

} // namespace

// document_ is given *link_ and views_ here, so both must already be constructed, which depends on
// their declaration order in the class.
TMainForm::TMainForm(AppPaths paths, QWidget* parent)
    : QMainWindow(parent), link_(std::make_unique<OfflineLink>()), views_(*this),
      document_(std::move(paths), *this, views_, *this, *link_)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(caption_);
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);
    // The application-wide filter lets eventFilter see drags over any child widget, so a session
    // file dropped on an editor still reaches this window.
    qApp->installEventFilter(this);
    resize(1000, 700);

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName(QStringLiteral("MdiArea"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    // Switching the active editor window updates the title.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { ShowCaption(); });
    // Called for its side effect: it creates the status bar now, where the actions' status tips
    // appear.
    statusBar();

    // Actions first: the menus and toolbar built next only place the actions created here.
    CreateActions();
    CreateMenus();
    CreateToolBar();

    // The message strip takes over ShowUserMessage; settings; placement.
    strip_ = new TMessageForm(this, menuBar());
    // The hook captures this; the destructor clears it again before the strip is gone.
    SetUserMessageHook([this](const std::string& text) { strip_->ShowText(QString::fromStdString(text)); });

    settings_.SetPath(Paths().SettingsPath());
    settingsExisted_ = settings_.Load();
    {
        // Blocked so that loading the stored value does not fire toggled, whose handler writes
        // into the settings and the current show.
        const QSignalBlocker block(autoScope_);
        autoScope_->setChecked(settings_.AutoScope);
    }
    ApplySettingsToShow(CurrentShowRef());
    if (auto p = settings_.Placement("MainForm")) {
        // A size stored on a larger screen (or at a larger scale factor) is cut to
        // the screen the window opens on, so that all of it can be seen.
        const QScreen* screen = QGuiApplication::screenAt(QPoint(p->Left, p->Top));
        if (!screen) screen = QGuiApplication::primaryScreen();
        // Without any screen the stored size is its own limit; e.g. a stored 2400x1400 on a
        // 1920x1040 available area becomes 1920x1040.
        const QSize room = screen ? screen->availableGeometry().size() : QSize(p->Width, p->Height);
        resize(std::min(p->Width, room.width()), std::min(p->Height, room.height()));
        // A place on a screen that is no longer there (an unplugged monitor)
        // would hide the window: then the window system's default stands.
        if (OnSomeScreen(QRect(p->Left, p->Top, width(), height()))) move(p->Left, p->Top);
        // Maximised before any child window opens, so that they are placed in the
        // area they were left in.
        if (p->Maximised) setWindowState(windowState() | Qt::WindowMaximized);
    }
    // Until a show is loaded the editor commands stay off (also while the
    // recovery question is open).
    NoSession(true);

    // The idle handler runs whenever the event loop has nothing left to do.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TMainForm::Idle);
    // Cleared after setup so the first idle pass compares the real modified mark with false and
    // retitles the window if they differ.
    captionModified_ = false;

    progress_ = new TProgressForm(this);
    // 40 ms ticks: 50 of them make the 2 s watchdog period in TimerTick, and 10 make 400 ms for
    // the selector refresh.
    timer_.setInterval(40);
    // Timer work also goes through RunCommand, so an exception in a tick shows an error and the
    // timer keeps running.
    connect(&timer_, &QTimer::timeout, this, [this] { RunCommand([this] { TimerTick(); }); });
    timer_.start();
}

TMainForm::~TMainForm()
{
    // Any autosave still running is waited for before the rest of the window is torn down.
    document_.WaitForAutosave();
    // Later messages no longer go to the strip, which is destroyed with the window.
    SetUserMessageHook({});
    // No idle pass may run on the half-destroyed window.
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) disconnect(dispatcher, nullptr, this, nullptr);
    // The editor windows go first: they speak to the views and the show while they close.
    QMdiArea* area = std::exchange(mdi_, nullptr);
    disconnect(area, nullptr, this, nullptr);
    delete area;
}

// ------------------------------------------------------------- construction

QAction* TMainForm::MakeAction(const QString& name, const QString& text, const QString& statusTip,
                               const QString& toolTip)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!statusTip.isEmpty()) a->setStatusTip(statusTip);
    // Without an explicit tooltip the text is used with '&' marks and "..." removed, e.g.
    // "&Open..." becomes "Open".
    a->setToolTip(toolTip.isEmpty() ? QString(text).remove(QLatin1Char('&')).remove(QStringLiteral("...")) : toolTip);
    return a;
}

void TMainForm::CreateActions()
{
    QStyle* st = style();
    syncFrom_ = MakeAction("FileSyncFromItem", tr("Sync &From Console"), {}, tr("Synchronise: Load from console"));
    syncFrom_->setIcon(LinkIcon(false));
    open_ = MakeAction("FileOpenItem", tr("&Open..."), tr("Open an existing file"), tr("Open"));
    open_->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    save_ = MakeAction("FileSaveItem", tr("&Save"), tr("Save current file"), tr("Save"));
    save_->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    saveAs_ = MakeAction("FileSaveAsItem", tr("Save &As..."), tr("Save current file under a new name"));
    syncTo_ = MakeAction("FileSyncToItem", tr("Sync &To Console"), {}, tr("Synchronise: Send to console"));
    syncTo_->setIcon(LinkIcon(true));
    exit_ = MakeAction("FileExitItem", tr("E&xit"), tr("Exit this application"));
    // Both sync commands stay off until the idle pass sees a connected console.
    syncFrom_->setEnabled(false);
    syncTo_->setEnabled(false);
    // The keys people expect of a desktop program; the console's Parts give them no other use.
    open_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    save_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAs_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    exit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    undo_ = MakeAction("EditUndoItem", tr("&Undo"), tr("Undo the last action"), tr("Undo"));
    undo_->setIcon(EditIcon(0));
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = MakeAction("EditRedoItem", tr("&Redo"), tr("Redo the last action undone"), tr("Redo"));
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Redo starts disabled; from the first idle pass on, its state follows the editor and the
    // history.
    redo_->setEnabled(false);
    cut_ = MakeAction("EditCutItem", tr("Cu&t"), tr("Delete selected item"), tr("Cut"));
    cut_->setIcon(EditIcon(1));
    copy_ = MakeAction("EditCopyItem", tr("&Copy"), tr("Copy selected item to clipboard"), tr("Copy"));
    copy_->setIcon(EditIcon(2));
    paste_ = MakeAction("EditPasteItem", tr("&Paste"), tr("Paste contents of clipboard"), tr("Paste"));
    paste_->setIcon(EditIcon(3));

    // One checkable action per entry of Editors, stored at its EditorId index; triggering it opens
    // or closes that editor.
    for (const EditorInfo& info : Editors) {
        QAction* a =
            MakeAction(Q(info.WindowName) + "Item", Q(EditorText(info.ViewItem)), {}, Q(EditorText(info.ToolHint)));
        a->setCheckable(true);
        a->setIcon(EditorIcon(info.Id));
        editorActions_[static_cast<size_t>(info.Id)] = a;
        const EditorId id = info.Id;
        // The id is copied into the lambda because info is only a loop reference.
        connect(a, &QAction::triggered, this, [this, id] { RunCommand([this, id] { ToggleEditor(id); }); });
    }
    cueColour_ = MakeAction("CueColourItem", tr("Current Cue Co&lour"));

    fireSelected_ = MakeAction("FireSelectedItem", tr("Fire Selected"));
    fireSelected_->setShortcut(QKeySequence(Qt::Key_F3));
    firePrevious_ = MakeAction("FirePreviousItem", tr("Fire Previous"));
    firePrevious_->setShortcut(QKeySequence(Qt::Key_PageUp));
    fireNext_ = MakeAction("FireNextItem", tr("Fire Next"));
    fireNext_->setShortcut(QKeySequence(Qt::Key_PageDown));
    // Application-wide, so the fire keys work whichever window has the focus.
    for (QAction* a : {fireSelected_, firePrevious_, fireNext_}) a->setShortcutContext(Qt::ApplicationShortcut);
    online_ = MakeAction("ConsoleOnlineItem", tr("Console &On-line"), {}, tr("Console Mirroring"));
    online_->setCheckable(true);
    // On-line and Live Update start disabled; the idle pass enables them from the link state.
    online_->setEnabled(false);
    online_->setIcon(LinkIcon(true));
    liveUpdate_ = MakeAction("LiveUpdateItem", tr("&Live Update"), {}, tr("Live Update"));
    liveUpdate_->setCheckable(true);
    liveUpdate_->setEnabled(false);
    liveUpdate_->setIcon(LiveIcon());
    autoScope_ = MakeAction("ScopeAutoUpdateItem", tr("&Scope Auto-update"));
    autoScope_->setCheckable(true);

    tile_ = MakeAction("WindowTileItem", tr("&Tile"), tr("Tile all windows"));
    cascade_ = MakeAction("WindowCascadeItem", tr("&Cascade"), tr("Cascade all windows"));
    arrange_ = MakeAction("WindowArrangeItem", tr("&Arrange All"), tr("Arrange minimized windows"));

    // Connects an action's triggered signal so that fn runs inside RunCommand.
    auto cmd = [this](QAction* a, auto fn) { connect(a, &QAction::triggered, this, [this, fn] { RunCommand(fn); }); };
    cmd(open_, [this] { FileOpen(); });
    cmd(save_, [this] { FileSave(true); });
    cmd(saveAs_, [this] { FileSaveAs(); });
    // Exit is not wrapped: it takes the window's normal close path.
    connect(exit_, &QAction::triggered, this, &QWidget::close);
    cmd(syncFrom_, [this] { link_->SyncFromConsole(); });
    cmd(syncTo_, [this] { link_->SyncToConsole(); });
    cmd(undo_, [this] { UndoCommand(); });
    cmd(redo_, [this] { RedoCommand(); });
    cmd(cut_, [this] { EditCommand(1); });
    cmd(copy_, [this] { EditCommand(2); });
    cmd(paste_, [this] { EditCommand(3); });
    cmd(cueColour_, [this] { ChooseCurrentCueColour(); });
    cmd(fireSelected_, [this] { FireSelected(); });
    cmd(firePrevious_, [this] { FirePrevious(); });
    cmd(fireNext_, [this] { FireNext(); });
    // Connected directly because the lambda needs the checked state that triggered passes.
    connect(online_, &QAction::triggered, this,
            [this](bool checked) { RunCommand([this, checked] { MirroringCommand(checked); }); });
    cmd(liveUpdate_, [this] { LiveUpdateCommand(); });
    // Outside RunCommand: the setting and the current show's flag are both set on every toggle,
    // including one from code.
    connect(autoScope_, &QAction::toggled, this, [this](bool on) {
        settings_.AutoScope = on;
        CurrentShowRef().AutoScope = on;
    });
    cmd(tile_, [this] { TileWindows(); });
    cmd(cascade_, [this] { mdi_->cascadeSubWindows(); });
    cmd(arrange_, [this] { ArrangeIcons(); });
}

void TMainForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    fileMenu_ = bar->addMenu(tr("&File"));
    fileMenu_->setObjectName("FileMenu");
    fileMenu_->addActions({syncFrom_, open_, save_, saveAs_, syncTo_});
    fileMenu_->addSeparator();
    fileMenu_->addAction(exit_);

    editMenu_ = bar->addMenu(tr("&Edit"));
    editMenu_->setObjectName("EditMenu");
    editMenu_->addActions({undo_, redo_});
    editMenu_->addSeparator();
    editMenu_->addActions({cut_, copy_, paste_});

    viewMenu_ = bar->addMenu(tr("&View"));
    viewMenu_->setObjectName("ViewMenu");
    for (QAction* a : editorActions_) viewMenu_->addAction(a);
    viewMenu_->addSeparator();
    viewMenu_->addAction(cueColour_);

    controlMenu_ = bar->addMenu(tr("&Control"));
    controlMenu_->setObjectName("ControlMenu");
    controlMenu_->addActions({fireSelected_, firePrevious_, fireNext_});
    controlMenu_->addSeparator();
    controlMenu_->addActions({online_, liveUpdate_});
    controlMenu_->addSeparator();
    controlMenu_->addAction(autoScope_);

    // Both are handed the menus they extend; the returned pointers are not kept here.
    new ShowReportCommands(*this, fileMenu_, viewMenu_);
    new MergeCommands(*this, fileMenu_);

    windowMenu_ = bar->addMenu(tr("&Window"));
    windowMenu_->setObjectName("WindowMenu");
    // Rebuilt each time the menu opens, so its list matches the open editor windows.
    connect(windowMenu_, &QMenu::aboutToShow, this, &TMainForm::UpdateWindowMenu);
    UpdateWindowMenu();
}

void TMainForm::CreateToolBar()
{
    toolBar_ = addToolBar(tr("Tools"));
    toolBar_->setObjectName("ToolBar");
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(20, 20));
    toolBar_->addActions({syncFrom_, open_, save_, syncTo_});
    toolBar_->addSeparator();
    toolBar_->addActions({undo_, cut_, copy_, paste_});
    toolBar_->addSeparator();
    for (QAction* a : editorActions_) toolBar_->addAction(a);
    toolBar_->addSeparator();
    toolBar_->addAction(online_);
    toolBar_->addAction(liveUpdate_);
    // The two link buttons are wide: icon and caption.
    // The caption is the action's icon text, so that it stays when the action changes.
    online_->setIconText(tr("On-line"));
    liveUpdate_->setIconText(tr("Live Update"));
    // widgetForAction finds a button only once the action is on the toolbar, hence after the
    // addAction calls above.
    for (QAction* a : {online_, liveUpdate_})
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

// Looks up an action by the object name given in MakeAction, e.g. "FileSaveItem"; null when none
// has it.
QAction* TMainForm::ActionNamed(const QString& name) const { return findChild<QAction*>(name); }

void TMainForm::SetLink(std::unique_ptr<LinkPort> link)
{
    // A null link falls back to offline, so link_ is never null.
    if (!link) link = std::make_unique<OfflineLink>();
    link_ = std::move(link);
    // The assignment above destroyed the old link, so the document is pointed at the new one at
    // once.
    document_.SetLink(*link_);
}

// ------------------------------------------------------------------ editors

Show* TMainForm::CurrentShow() { return &document_.CurrentShow(); }

EditContext* TMainForm::Edit() { return &document_.Edit(); }

std::optional<WindowPlacement> TMainForm::Placement(std::string_view key) const { return settings_.Placement(key); }

void TMainForm::SetPlacement(std::string_view key, const WindowPlacement& p) { settings_.SetPlacement(key, p); }

QString TMainForm::ColumnWidths(std::string_view key) const { return settings_.ColumnWidths(key); }

void TMainForm::SetColumnWidths(std::string_view key, const QString& text) { settings_.SetColumnWidths(key, text); }

// Null when that editor is not open; EditorClosed clears the slot.
tGridForm* TMainForm::OpenEditor(EditorId id) const { return editors_[static_cast<size_t>(id)].data(); }

bool TMainForm::EditorAvailable(EditorId id)
{
    // The same eleven ids that CreateEditor builds; any other id gives the "not available" message
    // there.
    return id == EditorId::CueGrid || id == EditorId::CueNotes || id == EditorId::MachineControlGrid ||
           id == EditorId::RelayGrid || id == EditorId::MIDIlistGrid || id == EditorId::MIDIprogramGrid ||
           id == EditorId::MIDIChannelsGrid || id == EditorId::ChannelGrid || id == EditorId::SetGrid ||
           id == EditorId::CGTitleGrid || id == EditorId::Tracking;
}

tGridForm* TMainForm::CreateEditor(EditorId id)
{
    QAction* action = EditorAction(id);
    tGridForm* form = nullptr;
    switch (id) {
    case EditorId::CueGrid: form = new TCueGridForm(*this, action); break;
    case EditorId::CueNotes: form = new TCueNotesForm(*this, action); break;
    case EditorId::MachineControlGrid: form = new TMachineControlGridForm(*this, action); break;
    case EditorId::RelayGrid: form = new TRelayGridForm(*this, action); break;
    case EditorId::MIDIlistGrid: form = new TMIDIlistGridForm(*this, action); break;
    case EditorId::MIDIprogramGrid: form = new TMIDIprogramGridForm(*this, action); break;
    case EditorId::MIDIChannelsGrid: form = new TMIDIChannelsGridForm(*this, action); break;
    case EditorId::ChannelGrid: form = new TChannelGridForm(*this, action); break;
    case EditorId::SetGrid: form = new TSetGridForm(*this, action); break;
    case EditorId::CGTitleGrid: form = new TCGTitleGridForm(*this, action); break;
    case EditorId::Tracking: form = new TrackingForm(*this, action); break;
    default:
        // Editors that are not part of this build open nothing.
        ShowUserMessage(tr("%1 is not available in this version").arg(Q(EditorText(Editor(id).Title))).toStdString());
        break;
    }
    // With signals blocked, unchecking the view action emits no toggled signal.
    if (!form) {
        const QSignalBlocker block(action);
        action->setChecked(false);
        return nullptr;
    }
    // Stored before Loaded and ShowPlaced run, so OpenEditor already finds the form during them.
    editors_[static_cast<size_t>(id)] = form;
    form->setWindowIcon(action->icon());
    mdi_->addSubWindow(form);
    // A child maximised or restored changes the main title as well.
    connect(form, &QMdiSubWindow::windowStateChanged, this, [this] { ShowCaption(); });
    form->Loaded();
    form->ShowPlaced();
    return form;
}

tGridForm* TMainForm::ShowEditor(EditorId id)
{
    if (tGridForm* form = OpenEditor(id)) {
        PresentSubWindow(form);
        return form;
    }
    return CreateEditor(id);
}

QRect TMainForm::EditorArea() const
{
    // A window maximised before the window system has made it so: the area it will have.
    const QScreen* screen = this->screen();
    // Empty when not maximised or no screen is known; callers then use the viewport as it is.
    if (!isMaximized() || !screen) return {};
    // E.g. a frame still at 1000x700 on a 1920x1040 area: grows is 920x340, added to the
    // viewport's size.
    const QSize grows = screen->availableGeometry().size() - frameGeometry().size();
    const QSize now = mdi_->viewport()->size();
    // Frame already at or over the screen size: the maximising has happened and the viewport is
    // the real area.
    if (grows.width() <= 0 && grows.height() <= 0) return {};
    // expandedTo turns a negative dimension of grows into zero before it is added.
    return QRect(QPoint(0, 0), now + grows.expandedTo(QSize(0, 0)));
}

void TMainForm::TileWindows()
{
    // Columns and rows enough for every window that is not minimised, all inside the area.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows << w;
    if (windows.isEmpty()) return;
    const int n = static_cast<int>(windows.size());
    // The smallest column count whose square holds n: 5 windows give 3 columns and 2 rows.
    int columns = 1;
    while (columns * columns < n) ++columns;
    const int rows = (n + columns - 1) / columns;
    const QSize area = mdi_->viewport()->size();
    for (int k = 0; k < n; ++k) {
        QMdiSubWindow* w = windows[k];
        if (w->isMaximized()) w->showNormal();
        // The last row's windows share its whole width.
        const int row = k / columns, inRow = row == rows - 1 ? n - row * columns : columns;
        const int column = k % columns;
        const int left = area.width() * column / inRow, right = area.width() * (column + 1) / inRow;
        const int top = area.height() * row / rows, bottom = area.height() * (row + 1) / rows;
        // The minimum size is cleared so that a small cell is not overruled by a window's minimum.
        w->setMinimumSize(0, 0);
        w->setGeometry(left, top, right - left, bottom - top);
    }
}

void TMainForm::EditorClosed(tGridForm* form)
{
    // Every slot holding the form is cleared, leaving OpenEditor to return null for it.
    for (auto& e : editors_)
        if (e == form) e = nullptr;
}

void TMainForm::ToggleEditor(EditorId id)
{
    // An open editor is closed; only a closed one is created.
    if (tGridForm* form = OpenEditor(id)) {
        form->close();
        return;
    }
    OpenAtCurrentCue(id);
}

void TMainForm::OpenAtCurrentCue(EditorId id)
{
    tGridForm* form = CreateEditor(id);
    // Only the cue notes window is moved to the current cue, and only when that cue is in range,
    // not -1.
    if (!form || id != EditorId::CueNotes) return;
    const auto& cues = CurrentShowRef().Snapshots;
    if (cues.CurrentCue >= 0 && cues.CurrentCue < cues.Count()) form->ShowCue(cues.CurrentCue);
}

void TMainForm::LiveUpdateChanged(bool on)
{
    // Blocked so that setting the button from the show does not emit toggled for it.
    const QSignalBlocker block(liveUpdate_);
    liveUpdate_->setChecked(on);
}

void TMainForm::UpdateWindowMenu()
{
    windowMenu_->clear();
    windowMenu_->addActions({tile_, cascade_, arrange_});
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty()) return;
    windowMenu_->addSeparator();
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        // Numbers 1 to 9 are access keys; 10 would share the key of 1.
        const QString number = n < 10 ? QStringLiteral("&%1").arg(n) : QString::number(n);
        ++n;
        QAction* a = windowMenu_->addAction(number + QLatin1Char(' ') + w->windowTitle());
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        // If that window closes before the item is used, target becomes null.
        QPointer<QMdiSubWindow> target(w);
        connect(a, &QAction::triggered, this, [target] { PresentSubWindow(target); });
    }
}

void TMainForm::ArrangeIcons()
{
    // Minimised child windows are lined up along the bottom of the area.
    int x = 0;
    const int bottom = mdi_->viewport()->height();
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isMinimized()) continue;
        // Minimised windows are placed left to right, flush with the viewport's bottom and with no
        // gap.
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

// ----------------------------------------------------------------- commands

void TMainForm::RunCommand(const std::function<void()>& command)
{
    try {
        // Only std::exception is caught; its message goes to an error box and the command ends
        // there.
        command();
    } catch (const std::exception& e) {
        ShowError(QString::fromStdString(e.what()));
    }
}

bool TMainForm::BoxLater(const std::function<void()>& box)
{
    // False means there is no link event now and the caller opens its box at once.
    if (!link_->HandlingLinkEvent()) return false;
    // Opened once the link's event is over, so that the event loop the box runs
    // cannot free what the link is using.
    QMetaObject::invokeMethod(this, box, Qt::QueuedConnection);
    return true;
}

void TMainForm::ShowError(const QString& text)
{
    // Queued with the same text; when it runs again the link event is over and the box opens.
    if (BoxLater([this, text] { ShowError(text); })) return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("K7 Rev Idariv"), BoxText(text), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

Answer TMainForm::Ask(const std::string& question, bool withCancel)
{
    if (link_->HandlingLinkEvent()) {
        // Nothing a console sends is asked about; should it come to that, the
        // safe answer is given without a box.
        qWarning("not asked while handling the console link: %s", question.c_str());
        return withCancel ? Answer::Cancel : Answer::No;
    }
    QMessageBox box(QMessageBox::Question, tr("Confirm"), BoxText(QString::fromStdString(question)),
                    QMessageBox::Yes | QMessageBox::No | (withCancel ? QMessageBox::Cancel : QMessageBox::NoButton),
                    this);
    box.setObjectName(QStringLiteral("QuestionBox"));
    // Yes is the default; any result other than Yes or No, as from closing the box, maps to Cancel
    // when offered and No otherwise.
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return withCancel ? Answer::Cancel : Answer::No;
    }
}

// Goes to the free function, whose hook the constructor pointed at the message strip.
void TMainForm::ShowUserMessage(const std::string& text) { k7::ShowUserMessage(text); }

void TMainForm::ShowWarning(const std::string& text)
{
    if (BoxLater([this, text] { ShowWarning(text); })) return;
    QMessageBox box(QMessageBox::Warning, tr("Warning"), BoxText(QString::fromStdString(text)), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("WarningBox"));
    box.exec();
}

QWidget* TMainForm::ActiveTextEditor() const
{
    QMdiSubWindow* active = mdi_->activeSubWindow();
    if (!active) return nullptr;
    QWidget* focus = active->focusWidget();
    // The focus in a grid is the grid itself; its active cell editor, possibly null, is what the
    // commands act on.
    if (auto* grid = qobject_cast<tCTGrid*>(focus)) return grid->ActiveEditor();
    // A hidden line or text editor counts as none.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return line->isVisible() ? line : nullptr;
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) return text->isVisible() ? text : nullptr;
    return nullptr;
}

void TMainForm::EditCommand(int which)
{
    // Only QLineEdit and QPlainTextEdit are handled; 0 undo, 1 cut, 2 copy, any other value paste.
    QWidget* editor = ActiveTextEditor();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        switch (which) {
        case 0: line->undo(); break;
        case 1: line->cut(); break;
        case 2: line->copy(); break;
        default: line->paste(); break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        switch (which) {
        case 0: text->undo(); break;
        case 1: text->cut(); break;
        case 2: text->copy(); break;
        default: text->paste(); break;
        }
    }
}

void TMainForm::ChooseCurrentCueColour()
{
    std::optional<uint32_t> chosen;
    // A set ChooseColour callback takes the place of the colour dialog; an empty result leaves the
    // colour as it was.
    if (ChooseColour) {
        chosen = ChooseColour(settings_.CurrentCueColour);
    } else {
        // The setting is stored in BGR order and converted to and from QColor.
        const QColor c = QColorDialog::getColor(ColourFromBgr(settings_.CurrentCueColour), this);
        if (c.isValid()) chosen = BgrFromColour(c);
    }
    if (!chosen) return;
    settings_.CurrentCueColour = *chosen;
    // Grid rows are the cue index plus one: cue 0 is row 1, and with no current cue (-1) row 0.
    const int row = CurrentShowRef().Snapshots.CurrentCue + 1;
    // The colour is a setting of this editor, not part of the show: the rows are
    // repainted and the show stays as saved.
    views_.RepaintRowAll(row);
    if (tGridForm* cues = OpenEditor(EditorId::CueGrid))
        if (tCTGrid* grid = cues->Grid()) grid->RefreshRow(row);
}

void TMainForm::FireCue(int index)
{
    // An index out of range, including -1 from an empty grid row, does nothing.
    if (index < 0 || index >= CurrentShowRef().Snapshots.Count()) return;
    // Pending cell edits are committed first so the fire acts on the edited show.
    document_.CommitEdits();
    CueFire(document_.Edit(), index, true);
    document_.History().Absorb(CurrentShowRef()); // names a recall gave channels are no edit to undo
}

void TMainForm::FirePrevious()
{
    const auto& cues = CurrentShowRef().Snapshots;
    // Nothing happens on the first cue or with no current cue (-1).
    if (cues.CurrentCue > 0) FireCue(cues.CurrentCue - 1);
}

void TMainForm::FireNext()
{
    const auto& cues = CurrentShowRef().Snapshots;
    // Nothing on the last cue; with no current cue (-1) and at least one cue, Next fires cue 0.
    if (cues.CurrentCue < cues.Count() - 1) FireCue(cues.CurrentCue + 1);
}

tCTGrid* TMainForm::SelectedCueGrid() const
{
    // The active window wins when its grid is one of the registered cue grids; otherwise the Cue
    // Grid editor, if open.
    if (QMdiSubWindow* active = mdi_->activeSubWindow())
        if (auto* form = qobject_cast<tGridForm*>(active))
            if (views_.CueGrids.Contains(form->Grid())) return form->Grid();
    if (tGridForm* cues = OpenEditor(EditorId::CueGrid)) return cues->Grid();
    return nullptr;
}

void TMainForm::FireSelected()
{
    if (tCTGrid* grid = SelectedCueGrid()) FireCue(grid->CueIndexOfRow(grid->Row()));
}

void TMainForm::MirroringCommand(bool wanted)
{
    // The next idle pass shows the real state on the button and the item.
    link_->ConsoleOnline(wanted);
}

void TMainForm::LiveUpdateCommand()
{
    // Toggles the show's live-update flag from its present value.
    const bool on = !CurrentShowRef().Snapshots.LiveUpdate;
    // Applied as the console's own live-update parameter, which also sends it while mirroring.
    if (!ApplyCueParameter(document_.Edit(), ParamLiveUpdate, CurrentShowRef().Snapshots.CurrentCue, on ? 255 : 0,
                           link_->Mirroring())) {
        CurrentShowRef().Snapshots.LiveUpdate = on;
        LiveUpdateChanged(on);
    }
}

// ------------------------------------------------------- idle pass and timer

// The idle pass, in this order:
//   1. the edit commands follow the active text editor (undo and redo: it, then the show's history);
//   2. the title follows the modified mark;
//   3. mirroring goes on once a console confirmed it;
//   4. the link's commands follow the connection;
//   5. the on-line button shows whether the show is mirrored;
//   6. Live Update can be used while the show is mirrored;
//   7. the machine control display follows the shown timecode.
void TMainForm::Idle()
{
    // Once shutDown_ is set, idle passes do nothing.
    if (shutDown_) return;
    // 1. Edit commands follow the active text editor.
    QWidget* editor = ActiveTextEditor();
    bool hasSelection = false, canUndo = false;
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        hasSelection = line->hasSelectedText();
        canUndo = line->isUndoAvailable();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        hasSelection = text->textCursor().hasSelection();
        canUndo = text->document()->isUndoAvailable();
    }
    // Paste needs both an active text editor and non-empty clipboard text.
    const bool clipboardText = editor && !QApplication::clipboard()->text().isEmpty();
    // Each state is set only when it changes, since this runs whenever the event loop is about to
    // block.
    if (cut_->isEnabled() != hasSelection) cut_->setEnabled(hasSelection);
    if (copy_->isEnabled() != hasSelection) copy_->setEnabled(hasSelection);
    if (paste_->isEnabled() != clipboardText) paste_->setEnabled(clipboardText);
    UpdateUndoItems(editor, canUndo);

    // 2. The title follows the modified mark.
    if (SessionModified() != captionModified_) ChangeCaption();

    // 3. Mirroring on (the link stack's rule).
    link_->FollowMirrorCheck();
    // 4. The link's commands.
    const bool connected = link_->LinkConnected();
    // Runs only on a change: On-line and Sync To also need the Control menu enabled, while Sync
    // From follows the connection alone.
    if (connected != online_->isEnabled()) {
        const bool on = connected && controlMenu_->menuAction()->isEnabled();
        online_->setEnabled(on);
        syncFrom_->setEnabled(connected);
        syncTo_->setEnabled(on);
    }
    // 5. The on-line button: a disabled one is never drawn pressed (a console lost while on-line).
    const bool onlineDown = online_->isEnabled() && link_->Mirroring();
    if (online_->isChecked() != onlineDown) {
        const QSignalBlocker block(online_);
        online_->setChecked(onlineDown);
    }
    // 6. Live Update.
    const bool mirroringDown = online_->isEnabled() && online_->isChecked();
    // Live Update is usable only while the On-line button is enabled and pressed.
    if (liveUpdate_->isEnabled() != mirroringDown) liveUpdate_->setEnabled(mirroringDown);

    // 7. The machine control display follows the shown timecode.
    if (auto* machine = qobject_cast<TMachineControlGridForm*>(OpenEditor(EditorId::MachineControlGrid)))
        if (machine->ShownTimecode() != CurrentShowRef().ShownTimecode) machine->ShowTimecode();
}

void TMainForm::TimerTick()
{
    // Pending commits and the local transport run only while the show is not mirrored.
    if (!link_->Mirroring()) {
        document_.CommitPending();
        const int current = CurrentShowRef().Snapshots.CurrentCue;
        LocalTransportTick(document_.Edit(), clockViews_, clock_);
        // A cue the clock fired is absorbed into the history, as in FireCue, so it is no edit to
        // undo.
        if (CurrentShowRef().Snapshots.CurrentCue != current)
            document_.History().Absorb(CurrentShowRef()); // the clock fired a cue
    }
    // While closing, nothing else runs; the window closes on the first tick whose queues are
    // empty.
    if (link_->Closing()) {
        if (link_->QueuesEmpty()) close();
        return;
    }
    // 50 ticks of 40 ms: the watchdog runs every 2 s.
    if (++tickCounter_ >= 50) {
        link_->CheckConnections();
        tickCounter_ = 0;
    }
    // Checked when the counter is a multiple of ten, including 0 right after the reset, so at most
    // every 400 ms.
    if (tickCounter_ % 10 == 0 && views_.ChannelSelectorDue) {
        views_.ChannelSelectorDue = false;
        for (tGridForm* form : editors_)
            if (form) form->RefreshSelector();
    }
}

// ------------------------------------------------------------- drag and drop

static QString DroppedSession(const QMimeData* mime)
{
    // The first local file ending in ".ses" in any case is taken, e.g. SHOW.SES; other URLs are
    // skipped.
    if (!mime || !mime->hasUrls()) return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && url.toLocalFile().endsWith(QStringLiteral(".ses"), Qt::CaseInsensitive))
            return url.toLocalFile();
    return {};
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedSession(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only drag and drop events are looked at; everything else passes through.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only widgets inside this window; the window's own drags reach dragEnterEvent and dropEvent
    // directly.
    if (!widget || widget == this || !isAncestorOf(widget)) return QMainWindow::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // Without a session file the child handles the drag itself (text into a text field).
    if (DroppedSession(drop->mimeData()).isEmpty()) return QMainWindow::eventFilter(watched, event);
    // Returning true keeps the event from the child, so the session file opens instead of the
    // child's own drop handling.
    if (type == QEvent::Drop)
        dropEvent(drop);
    else
        drop->acceptProposedAction();
    return true;
}

void TMainForm::dropEvent(QDropEvent* event)
{
    // The same first ".ses" file that dragEnterEvent accepted.
    const QString path = DroppedSession(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Load after the drop has finished, so that questions do not block the drag source.
    QMetaObject::invokeMethod(
        this, [this, path] { RunCommand([this, path] { OpenDroppedFile(path); }); }, Qt::QueuedConnection);
}

} // namespace k7
