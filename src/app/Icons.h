// The editor's own toolbar and window icons, drawn in code.
#pragma once
#include <QIcon>

#include "grids/EditorRegistry.h"

namespace k7 {

QIcon ApplicationIcon();
QIcon EditorIcon(EditorId id);
// 0 undo, 1 cut, 2 copy, 3 paste.
QIcon EditIcon(int which);
// Arrow from (false) or to (true) the console.
QIcon LinkIcon(bool toConsole);
QIcon LiveIcon();

} // namespace k7
