// Recorders for the edit layer's interfaces: they keep every call so that a
// test can check what the windows and the user would have seen.
#pragma once

#include "edit/EditContext.h"

#include <deque>
#include <string>
#include <vector>

namespace k7::test {

// Keeps each view call as one short line, e.g. "RefreshOthers(none,0)".
class ViewRecorder : public ViewNotifier {
public:
    std::vector<std::string> Calls;
    bool Modified = false;
    int ModifiedSets = 0; // how often SetSessionModified(true) was called

    void CueChanged(int cue) override { Add("CueChanged(" + std::to_string(cue) + ")"); }
    void RepaintColumnAll(int column) override { Add("RepaintColumnAll(" + std::to_string(column) + ")"); }
    void RepaintRowAll(int row) override { Add("RepaintRowAll(" + std::to_string(row) + ")"); }
    void RefreshOthers(GridHandle except, int row) override
    {
        Add("RefreshOthers(" + Grid(except) + "," + std::to_string(row) + ")");
    }
    void CentreRowAll(int row) override { Add("CentreRowAll(" + std::to_string(row) + ")"); }
    void RefreshMIDIGrids(GridHandle except, int row) override
    {
        Add("RefreshMIDIGrids(" + Grid(except) + "," + std::to_string(row) + ")");
    }
    void RepaintChannelSets() override { Add("RepaintChannelSets()"); }
    void ShowCueInNotes(int cue) override { Add("ShowCueInNotes(" + std::to_string(cue) + ")"); }
    void MarkChannelSelectorForRefresh() override { Add("MarkChannelSelectorForRefresh()"); }
    void RedrawChannel(std::uint16_t channelId) override { Add("RedrawChannel(" + std::to_string(channelId) + ")"); }
    void RefreshEditorRow(EditorKind editor, int row) override
    {
        Add(std::string(editor == EditorKind::CueList ? "RefreshCueListRow(" : "RefreshMachineControlRow(") +
            std::to_string(row) + ")");
    }
    void RepaintScopeCell(int row) override { Add("RepaintScopeCell(" + std::to_string(row) + ")"); }
    void LiveUpdateChanged(bool on) override { Add(std::string("LiveUpdateChanged(") + (on ? "on" : "off") + ")"); }
    void SetSessionModified(bool on) override
    {
        Modified = on;
        if (on) ++ModifiedSets;
    }

    // A grid handle the tests pass as "the grid that made the edit".
    static GridHandle TestGrid()
    {
        static const int Grid = 0;
        return &Grid;
    }

private:
    void Add(std::string call) { Calls.push_back(std::move(call)); }
    static std::string Grid(GridHandle g) { return g == nullptr ? "none" : g == TestGrid() ? "grid" : "other"; }
};

// Answers questions from a script (No once the script is used up) and keeps
// every question and notice.
class ScriptedUser : public UserInterface {
public:
    std::deque<Answer> Answers;
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
    std::vector<std::string> Warnings; // modal boxes

    Answer Ask(const std::string& question, bool /*withCancel*/) override
    {
        Questions.push_back(question);
        if (Answers.empty()) return Answer::No;
        Answer a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void ShowUserMessage(const std::string& text) override { Messages.push_back(text); }
    void ShowWarning(const std::string& text) override { Warnings.push_back(text); }
};

} // namespace k7::test
