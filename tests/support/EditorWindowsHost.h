// The grid test host with the cue notes and machine control windows: opening
// an editor creates it as the main window would, and the clock's views reach
// the open windows.
#pragma once
#include <QString>
#include <ostream>

#include "grids/CueNotes.h"
#include "grids/GridTestHost.h"
#include "grids/MachineControlGrid.h"
#include "link/CueClock.h"

// Readable failure output for texts of the windows.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace k7::test {

class EditorWindowsHost : public GridTestHost {
public:
    ClockWindows clockViews{*this};
    CueClock clock;

    tGridForm* ShowEditor(EditorId id) override
    {
        if (tGridForm* form = OpenEditor(id)) return form;
        tGridForm* form = nullptr;
        if (id == EditorId::CueNotes) form = new TCueNotesForm(*this, nullptr);
        if (id == EditorId::MachineControlGrid) form = new TMachineControlGridForm(*this, nullptr);
        if (id == EditorId::CueGrid) return OpenCueList();
        if (!form) return nullptr;
        open[static_cast<size_t>(id)] = form;
        mdi->addSubWindow(form);
        form->Loaded();
        form->show();
        return form;
    }
    TCueNotesForm* OpenNotes() { return static_cast<TCueNotesForm*>(ShowEditor(EditorId::CueNotes)); }
    TMachineControlGridForm* OpenMachineControl()
    {
        return static_cast<TMachineControlGridForm*>(ShowEditor(EditorId::MachineControlGrid));
    }
    // Ticks of the 40 ms timer, driven by hand.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) LocalTransportTick(*edit, clockViews, clock);
    }
};

} // namespace k7::test
