// A stand-in for the main window that editor windows can live in: it owns a
// show, the grid lists, a recording link and a scripted user, and keeps
// placements and column widths in an in-memory settings file.
#pragma once
#include <QMainWindow>
#include <QMdiArea>
#include <array>
#include <memory>

#include "edit/CueEdits.h"
#include "grids/CueGrid.h"
#include "grids/GridForm.h"
#include "grids/GridViews.h"
#include "session/DemoShow.h"
#include "show/Show.h"
#include "support/EditRecorders.h"
#include "util/IniFile.h"

namespace k7::test {

// Answers every EditorHost query from its own members, so editor windows under test see one show,
// one set of grid lists, a scripted user and a recording link, with window placements and column
// widths going to the in-memory Ini.
class GridTestHost : public EditorHost {
public:
    // TheViews is built from *this before the body runs; the demo show is filled before the edit
    // context is made from it, and the show hooks are connected to that context only once it
    // exists.
    GridTestHost() : TheViews(*this)
    {
        MakeDemoShow(TheShow);
        Context.emplace(EditContext{TheShow, TheViews, TheUser, Link});
        ConnectShowHooks(*Context);
        Window.setCentralWidget(Mdi);
        Window.resize(900, 700);
        Window.show();
    }
    // The body runs before any member is destroyed, so the MDI area and its subwindows go while
    // the context, lists and show are still whole, and Window no longer holds that child when it
    // is destroyed.
    ~GridTestHost() override
    {
        delete Mdi; // editor windows go before the lists they are in
    }

    Show TheShow;
    GridViews TheViews;
    RecordingLink Link;
    ScriptedUser TheUser;
    std::optional<EditContext> Context;
    IniFile Ini;
    bool Modified = false;
    uint32_t Colour = 255;
    QMainWindow Window;
    QMdiArea* Mdi = new QMdiArea;
    // One slot per EditorId; a QPointer reads as null once its form is deleted.
    std::array<QPointer<tGridForm>, EditorCount> Open{};
    std::vector<QString> Errors;

    TCueGridForm* OpenCueList()
    {
        auto* form = new TCueGridForm(*this, nullptr);
        Open[static_cast<size_t>(EditorId::CueGrid)] = form;
        Mdi->addSubWindow(form);
        form->Loaded();
        form->show();
        return form;
    }

    Show* CurrentShow() override { return &TheShow; }
    EditContext* Edit() override { return &*Context; }
    GridViews& Views() override { return TheViews; }
    UserInterface& User() override { return TheUser; }
    uint32_t CurrentCueColour() const override { return Colour; }
    std::optional<WindowPlacement> Placement(std::string_view key) const override
    {
        return ReadWindowPlacement(Ini, key);
    }
    void SetPlacement(std::string_view key, const WindowPlacement& p) override { WriteWindowPlacement(Ini, key, p); }
    QString ColumnWidths(std::string_view key) const override
    {
        return QString::fromStdString(Ini.ReadString(ColWidthsSection, key));
    }
    void SetColumnWidths(std::string_view key, const QString& text) override
    {
        Ini.WriteString(ColWidthsSection, key, text.toStdString());
    }
    void SetSessionModified(bool m) override { Modified = m; }
    void LiveUpdateChanged(bool) override {}
    tGridForm* OpenEditor(EditorId id) const override { return Open[static_cast<size_t>(id)].data(); }
    // Only returns a window already recorded in Open and creates nothing, so it is null for an
    // editor that was never opened.
    tGridForm* ShowEditor(EditorId id) override { return OpenEditor(id); }
    void EditorClosed(tGridForm* form) override
    {
        for (auto& f : Open)
            if (f == form) f = nullptr;
    }
    void ShowError(const QString& text) override { Errors.push_back(text); }
};

} // namespace k7::test
