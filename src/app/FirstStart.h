// The first start of the editor on a machine: the demo show is put into the
// shows folder, so there is something to open.
#pragma once
#include <QString>

namespace k7 {

class AppSettings;

// Writes DEMO.SES and DEMO.PRE into "<shows folder>/K7RevIdariv Demo" when the
// settings file did not exist yet and the demo is not there. Returns the demo
// session path, or empty when nothing was written.
QString PlaceDemoShow(const QString& showsFolder, const AppSettings& settings);

} // namespace k7
