// The windowed programs in the user's language: with the test translation (German) installed the
// editor's menus, an editor window's title (from the table of editor windows), OrvantoConfig's role
// buttons (a table of captions), a message of the configuration rules (no Qt, with an argument) and
// texts of the layers under the windows (an edit message, a report heading, the problem of a damaged
// show file, put together from two texts) change; without one every text stays as written.
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <set>
#include <utility>
#include <vector>

#include "app/Main.h"
#include "config/ConfigState.h"
#include "config/window/RolesPanel.h"
#include "edit/MIDIEdits.h"
#include "report/TrackingPage.h"
#include "session/Container.h"
#include "session/DemoShow.h"
#include "session/SessionFile.h"
#include "session/ShowBuilder.h"
#include "translations/Translations.h"
#include "util/UserText.h"

namespace k7::test {
namespace {

struct Captions {
    QString FileMenu;
    QString SetsWindow;
    QString RoleButton;
    std::string Message;
    std::string EditMessage;
    std::string ReportHeading;
    std::vector<std::string> LoadProblems;
};

// The demo show's session file with its cue list section's leading tag spoilt.
std::vector<std::string> DamagedCueListProblems()
{
    Show demo;
    MakeDemoShow(demo);
    Bytes file = BuildSessionFile(demo);
    const FileHeader header = ReadHeader(file);
    const auto k = FindSection(header, TagCueList);
    EXPECT_TRUE(k);
    if (!k) return {};
    file[header.Offset(*k)] ^= 0xFF;
    Show show;
    return LoadSessionBytes(show, file, "DEMO.SES").Shown;
}

Captions ShownCaptions()
{
    QTemporaryDir home;
    qputenv("K7_HOME", home.path().toUtf8());
    Captions c;
    {
        TMainForm window(AppPaths::FromEnvironment());
        c.FileMenu = window.findChild<QMenu*>("FileMenu")->title();
        window.ToggleEditor(EditorId::SetGrid);
        if (const tGridForm* sets = window.OpenEditor(EditorId::SetGrid)) c.SetsWindow = sets->windowTitle();
        window.Settings().SessionFilename.clear();
    }
    qunsetenv("K7_HOME");
    ConfigState state;
    ConsoleRolesPanel panel(state, nullptr);
    c.RoleButton = panel.findChild<QPushButton*>("present0")->text();
    c.Message = FillArguments(UserText("OrvantoConfig", "Cannot start %1"), {"/opt/console/K7.EXE"});
    c.EditMessage = MidiFieldProblem(MIDIField::Channel, 17);
    c.ReportHeading = TrackingGroupTitle(8);
    c.LoadProblems = DamagedCueListProblems();
    return c;
}

TEST(Translations, AnInstalledTranslationChangesTheCaptions)
{
    // de_AT has no translation of its own: the German one is taken.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    ASSERT_TRUE(LoadTranslation(QLocale(), {K7_TEST_TRANSLATIONS}));
    InstallTranslations({K7_TEST_TRANSLATIONS});
    const Captions c = ShownCaptions();
    EXPECT_EQ(c.FileMenu, "&Datei");
    EXPECT_EQ(c.SetsWindow, "Kanalgruppen");
    EXPECT_EQ(c.RoleButton, "FOH Haupt");
    EXPECT_EQ(c.Message, "/opt/console/K7.EXE kann nicht gestartet werden");
    EXPECT_EQ(c.EditMessage, "17 ist kein MIDI-Kanal: Kanäle gehen von 1 bis 16");
    EXPECT_EQ(c.ReportHeading, "Kontrollgruppen");
    EXPECT_EQ(c.LoadProblems, std::vector<std::string>{"DEMO.SES: der Abschnitt Cue-Liste ist beschädigt"});
}

TEST(Translations, WithoutOneTheTextsStayAsWritten)
{
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_FALSE(LoadTranslation(QLocale(), {K7_TEST_TRANSLATIONS}));
    InstallTranslations({K7_TEST_TRANSLATIONS});
    const Captions c = ShownCaptions();
    EXPECT_EQ(c.FileMenu, "&File");
    EXPECT_EQ(c.SetsWindow, "Sets");
    EXPECT_EQ(c.RoleButton, "FOH Main");
    EXPECT_EQ(c.Message, "Cannot start /opt/console/K7.EXE");
    EXPECT_EQ(c.EditMessage, "17 is not a MIDI channel: channels run from 1 to 16");
    EXPECT_EQ(c.ReportHeading, "Control groups");
    EXPECT_EQ(c.LoadProblems, std::vector<std::string>{"DEMO.SES: the cue list section is damaged"});
}

// The (context, source text) pairs of a translation file.
std::set<std::pair<QString, QString>> Messages(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::set<std::pair<QString, QString>> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QStringLiteral("name"))
            context = xml.readElementText();
        else if (xml.name() == QStringLiteral("source"))
            messages.emplace(context, xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return messages;
}

// The template the build collects holds the test translation's texts under the contexts the programs
// look them up in (a text lupdate files under another context would never be translated).
TEST(Translations, TheTemplateHoldsTheTextsUnderTheirContexts)
{
    const auto collected = Messages(K7_TRANSLATION_TEMPLATE);
    for (const auto& message : Messages(K7_TEST_TRANSLATION_SOURCE))
        EXPECT_TRUE(collected.count(message)) << message.first.toStdString() << ": " << message.second.toStdString();
}

} // namespace
} // namespace k7::test
