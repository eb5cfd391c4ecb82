// The windowed programs' texts in the user's language. Every text a person reads is marked for
// translation (tr, QT_TRANSLATE_NOOP, and UserText in the configuration rules, which have no
// Qt); the build collects them into the template k7revidariv.ts with lupdate. A translation made
// from it, k7revidariv_LANG.qm, is loaded at start when one is installed; without one every text
// stays as written.
#pragma once
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace k7 {

// Where translations are looked for: share/k7revidariv/translations beside the program's folder
// (installed: /usr/bin and /usr/share), then the translations folder of the build tree.
QStringList TranslationFolders();

// The programs' translation for the locale (the most specific name first: de_AT, then de), or
// none when no folder holds one.
std::unique_ptr<QTranslator> LoadTranslation(const QLocale& locale, const QStringList& folders = TranslationFolders());

// At start: installs the translation for the user's language (the default QLocale), and Qt's own
// for the standard dialogs, on the application (which owns them); the texts of the code without
// Qt (util/UserText.h) are looked up through them too.
void InstallTranslations(const QStringList& folders = TranslationFolders());

} // namespace k7
