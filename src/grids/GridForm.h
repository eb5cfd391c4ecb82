// `tGridForm`: the child window every editor lives in, and `EditorHost`, what
// the editor windows need of the main window.
#pragma once
#include <QAction>
#include <QMdiSubWindow>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "edit/EditContext.h"
#include "grids/EditorRegistry.h"
#include "util/WindowPlacement.h"

class QMdiArea;

namespace k7 {

struct Show;
class tCTGrid;
class tGridForm;
class GridViews;

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // The loaded show, or none.
    virtual Show* CurrentShow() = 0;
    // Edit operations' context; none without a show.
    virtual EditContext* Edit() = 0;
    virtual GridViews& Views() = 0;
    // Questions and `ShowUserMessage`.
    virtual UserInterface& User() = 0;
    virtual uint32_t CurrentCueColour() const = 0;
    virtual std::optional<WindowPlacement> Placement(std::string_view key) const = 0;
    virtual void SetPlacement(std::string_view key, const WindowPlacement& p) = 0;
    virtual QString ColumnWidths(std::string_view key) const = 0;
    virtual void SetColumnWidths(std::string_view key, const QString& text) = 0;
    virtual void SetSessionModified(bool modified) = 0;
    virtual void LiveUpdateChanged(bool on) = 0;
    // The open editor of a kind, or none.
    virtual tGridForm* OpenEditor(EditorId id) const = 0;
    // Opens the editor when closed (as its View command does); returns it.
    virtual tGridForm* ShowEditor(EditorId id) = 0;
    // The window is closing: forget it.
    virtual void EditorClosed(tGridForm* form) = 0;
    // An error escaped an editor's command.
    virtual void ShowError(const QString& text) = 0;
    // Where editor windows are to lie (in the MDI area's coordinates) when that
    // differs from what the area shows now (a main window still growing to its
    // maximised size); empty: the area as it is.
    virtual QRect EditorArea() const { return {}; }
};

class tGridForm : public QMdiSubWindow {
    Q_OBJECT
public:
    tGridForm(EditorHost& host, EditorId id, QAction* action, QWidget* parent = nullptr);
    ~tGridForm() override;

    EditorId Id() const { return id_; }
    QAction* Action() const { return action_; }
    EditorHost& Host() const { return host_; }
    bool ReopenOnLoad = false;

    // The window's name up to its first "_".
    QString WindowKey() const;
    std::string Key() const { return WindowKey().toStdString(); }
    // `Loaded`: checks the menu item and the button, applies the stored placement
    // (or the first-open size), kept inside the visible area.
    void Loaded();
    // Shows the window placed by Loaded (maximised when it was), raised and active.
    void ShowPlaced();
    // Applies the stored column widths to the grid.
    virtual void RestoreColumnWidths(tCTGrid* grid);
    // Unchecks item and button, writes the placement (Open = flag) and the grid's widths.
    void SaveWindowLayout(bool open, tCTGrid* grid);
    // Closes the window, recording it as one to reopen on the next load.
    void CloseForReload();

    virtual tCTGrid* Grid() const { return nullptr; }
    // The size the window opens with when no placement is stored: every column
    // of the grid and a good number of rows, within the visible area.
    virtual QSize DefaultSize() const;
    // Services some editors give (the defaults do nothing).
    virtual void ShowCue(int /*cue*/) {}
    virtual void RepaintScopeCell(int /*row*/) {}
    virtual void RedrawChannel(uint16_t /*channelId*/) {}
    virtual void RefreshSelector() {}
    // `TimecodeDecimal` changed: windows that show times redraw them in the new form.
    virtual void TimecodeFormChanged() {}

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;
    // The window's frame: its title bar and borders around the contents.
    QSize FrameSize() const;
    // Adds the grid to the lists it belongs to and fills it (creation handler).
    void InstallGrid(tCTGrid* grid, bool cueRow, bool midi);

private:
    EditorHost& host_;
    EditorId id_;
    QPointer<QAction> action_;
    bool closed_ = false;
    bool openMaximised_ = false;
    QRect normal_; // the place and size when neither maximised nor minimised
    QRect wanted_; // the place asked for at opening, until the window is moved
    QRect placed_; // where the window was last put by the program
    void Place(const QRect& place);
};

// Where child windows of an MDI area may lie: `wanted` when given, else the
// part of the area its viewport shows.
QRect VisibleArea(const QMdiArea* area, const QRect& wanted = {});
// A child window's rectangle moved and cut so that all of it lies in `area`.
QRect KeptInside(const QRect& window, const QRect& area);
// Brings a child window of an MDI area forward: shown, kept inside the visible
// area (or `area`, see VisibleArea), raised, made the active window and given the keyboard focus.
void PresentSubWindow(QMdiSubWindow* window, const QRect& area = {});

// Runs an edit command with the host's edit context (nothing without a show);
// an error that escapes it is shown.
void RunEdit(EditorHost& host, const std::function<void(EditContext&)>& command);

// Applies a stored column-width text to a grid; a list with an item that is
// not a number is ignored whole and gives false.
bool ApplyColumnWidths(tCTGrid& grid, const QString& text);
QString ColumnWidthsOf(const tCTGrid& grid);

} // namespace k7
