// Helpers of the window tests: times in frames at 30 frames per second, and
// typing into a cell of a grid the way the user does.
#pragma once
#include <QLineEdit>
#include <gtest/gtest.h>

#include "grids/CTGrid.h"
#include "show/Timecode.h"

namespace k7::test {

// 30 frames per second: 4 quarter-frames a frame.
constexpr Timecode Frames(int f) { return f * 4; }

// Opens the in-place editor on the cell, replaces its text and leaves the cell.
inline void TypeInto(tCTGrid& grid, int column, int row, const QString& text)
{
    grid.SetCurrentCell(column, row);
    grid.OpenEditor();
    QLineEdit* editor = grid.ActiveEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    grid.CloseEditor(true);
}

} // namespace k7::test
