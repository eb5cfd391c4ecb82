/*
 * Builds the list of folders that hold the program's translations, loads the program's translation
 * for a locale from the first folder that has one, and installs it together with Qt's own
 * translation on the running application. It also routes the text lookups of the code without Qt
 * through QCoreApplication::translate, so both kinds of text come from the same translators.
 */
#include "translations/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

#include "util/UserText.h"

namespace k7 {

QStringList TranslationFolders()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // Order matters: LoadTranslation stops at the first folder that holds a translation, so an
    // installed translation wins over one in the build tree.
    return {programFolder.filePath(QStringLiteral("../share/k7revidariv/translations")),
            programFolder.filePath(QStringLiteral("../translations"))};
}

std::unique_ptr<QTranslator> LoadTranslation(const QLocale& locale, const QStringList& folders)
{
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : folders)
        if (translator->load(locale, QStringLiteral("k7revidariv"), QStringLiteral("_"), folder)) return translator;
    // The translator made above is freed here, so the caller gets either a loaded translator or
    // nothing.
    return nullptr;
}

void InstallTranslations(const QStringList& folders)
{
    QCoreApplication* app = QCoreApplication::instance();
    const QLocale locale;
    // Made with the application as parent. If loading fails, the unique_ptr deletes it when the
    // function ends; on success release() leaves it to the application.
    auto qt = std::make_unique<QTranslator>(app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt.release());
    if (auto own = LoadTranslation(locale, folders)) {
        // Given the application as parent before release(), so the application deletes it;
        // LoadTranslation returns it without a parent.
        own->setParent(app);
        QCoreApplication::installTranslator(own.release());
    }
    // The configuration rules (no Qt) look their texts up through the application too.
    SetTextLookup(
        [](const char* context, const char* text) { return QCoreApplication::translate(context, text).toStdString(); });
}

} // namespace k7
