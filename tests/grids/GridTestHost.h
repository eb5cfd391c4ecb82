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

class GridTestHost : public EditorHost {
public:
    GridTestHost() : views(*this)
    {
        MakeDemoShow(show);
        edit.emplace(EditContext{show, views, user, link});
        ConnectShowHooks(*edit);
        window.setCentralWidget(mdi);
        window.resize(900, 700);
        window.show();
    }
    ~GridTestHost() override
    {
        delete mdi; // editor windows go before the lists they are in
    }

    Show show;
    GridViews views;
    RecordingLink link;
    ScriptedUser user;
    std::optional<EditContext> edit;
    IniFile ini;
    bool modified = false;
    uint32_t colour = 255;
    QMainWindow window;
    QMdiArea* mdi = new QMdiArea;
    std::array<QPointer<tGridForm>, EditorCount> open{};
    std::vector<QString> errors;

    TCueGridForm* OpenCueList()
    {
        auto* form = new TCueGridForm(*this, nullptr);
        open[static_cast<size_t>(EditorId::CueGrid)] = form;
        mdi->addSubWindow(form);
        form->Loaded();
        form->show();
        return form;
    }

    Show* CurrentShow() override { return &show; }
    EditContext* Edit() override { return &*edit; }
    GridViews& Views() override { return views; }
    UserInterface& User() override { return user; }
    uint32_t CurrentCueColour() const override { return colour; }
    std::optional<WindowPlacement> Placement(std::string_view key) const override
    {
        return ReadWindowPlacement(ini, key);
    }
    void SetPlacement(std::string_view key, const WindowPlacement& p) override { WriteWindowPlacement(ini, key, p); }
    QString ColumnWidths(std::string_view key) const override
    {
        return QString::fromStdString(ini.readString(ColWidthsSection, key));
    }
    void SetColumnWidths(std::string_view key, const QString& text) override
    {
        ini.writeString(ColWidthsSection, key, text.toStdString());
    }
    void SetSessionModified(bool m) override { modified = m; }
    void LiveUpdateChanged(bool) override {}
    tGridForm* OpenEditor(EditorId id) const override { return open[static_cast<size_t>(id)].data(); }
    tGridForm* ShowEditor(EditorId id) override { return OpenEditor(id); }
    void EditorClosed(tGridForm* form) override
    {
        for (auto& f : open)
            if (f == form) f = nullptr;
    }
    void ShowError(const QString& text) override { errors.push_back(text); }
};

} // namespace k7::test
