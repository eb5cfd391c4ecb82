// Where the editor keeps its files. The program folder is read-only once
// installed, so the settings live in the per-user configuration folder, the
// working session files in the per-user data folder, and shows in the shows
// folder (setting ShowsFolder, default the home folder). K7_HOME moves all of
// them into one folder.
#pragma once
#include <QString>

namespace k7 {

struct AppPaths {
    QString ConfigFolder;       // holds K7RevIdariv.ini
    QString DataFolder;         // holds _SESSION.SES and _SESSION.PRE
    QString DefaultShowsFolder; // used when the settings name no ShowsFolder

    // Reads K7_HOME and the platform's standard locations.
    static AppPaths FromEnvironment();

    QString SettingsPath() const;
    QString WorkingSessionPath() const;
    QString WorkingPresetPath() const;
};

// True when path lies inside folder (after resolving "." and ".." and, where
// they exist, symbolic links). A session saved inside the shows folder becomes
// the current session; a copy saved elsewhere is a backup.
bool PathIsInsideFolder(const QString& path, const QString& folder);

// The path with its extension replaced by ".pre"; empty when it has none.
QString PresetPathFor(const QString& sessionPath);

} // namespace k7
