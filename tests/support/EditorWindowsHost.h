// The grid test host with the cue notes and machine control windows: opening
// an editor creates it as the main window would, and the clock's views reach
// the open windows.
#pragma once
#include <QString>
#include <ostream>

#include "grids/CueNotes.h"
#include "grids/GridTestHost.h"
#include "grids/MIDIChannelsGrid.h"
#include "grids/MIDIlistGrid.h"
#include "grids/MIDIprogramGrid.h"
#include "grids/MachineControlGrid.h"
#include "grids/RelayGrid.h"
#include "link/TimecodeSource.h"

// Readable failure output for texts of the windows.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace k7::test {

class EditorWindowsHost : public GridTestHost {
public:
    ClockWindows ClockViews{*this};
    CueClock Clock;

    tGridForm* ShowEditor(EditorId id) override
    {
        if (tGridForm* form = OpenEditor(id)) return form;
        tGridForm* form = nullptr;
        if (id == EditorId::CueNotes) form = new TCueNotesForm(*this, nullptr);
        if (id == EditorId::MachineControlGrid) form = new TMachineControlGridForm(*this, nullptr);
        if (id == EditorId::RelayGrid) form = new TRelayGridForm(*this, nullptr);
        if (id == EditorId::MIDIlistGrid) form = new TMIDIlistGridForm(*this, nullptr);
        if (id == EditorId::MIDIprogramGrid) form = new TMIDIprogramGridForm(*this, nullptr);
        if (id == EditorId::MIDIChannelsGrid) form = new TMIDIChannelsGridForm(*this, nullptr);
        if (id == EditorId::CueGrid) return OpenCueList();
        if (!form) return nullptr;
        Open[static_cast<size_t>(id)] = form;
        Mdi->addSubWindow(form);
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
        for (int i = 0; i < n; ++i) LocalTransportTick(*Context, ClockViews, Clock);
    }
};

} // namespace k7::test
