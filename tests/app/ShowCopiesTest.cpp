// Copies that keep work a received show replaces: dated, never over anything
// already there, the newest kept; and the record of what each show was when it
// was last in common with a console.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "document/ShowCopies.h"
#include "support/TempFolder.h"
#include "util/FileIO.h"

namespace k7::test {
namespace {

class ShowCopiesTest : public ::testing::Test {
protected:
    TempFolder folder_;
    AppPaths paths_;
    QString shows_;

    void SetUp() override
    {
        const QString root = QString::fromStdString(folder_.Path().string());
        paths_ = {root + QStringLiteral("/data"), root + QStringLiteral("/data"), root + QStringLiteral("/shows")};
        shows_ = paths_.DefaultShowsFolder;
        QDir().mkpath(shows_);
    }
    QString Show(const QString& name, std::string_view text) const
    {
        const QString path = shows_ + QLatin1Char('/') + name;
        WriteFileAtomic(path.toStdString(), text);
        return path;
    }
    static std::string Text(const QString& path)
    {
        const Bytes bytes = ReadWholeFile(path.toStdString());
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(ShowCopiesTest, CopiesAreDatedNeverReplaceOneAnotherAndTheNewestFiftyStay)
{
    const QDateTime when(QDate(2026, 12, 14), QTime(16, 3));
    const QString session = Show(QStringLiteral("ACT1.SES"), "session 0");
    const QString presets = Show(QStringLiteral("ACT1.PRE"), "presets 0");
    const KeptCopy first = KeepReplacedCopy(paths_, session, presets, when);
    EXPECT_EQ(QFileInfo(first.Session).fileName(), QStringLiteral("ACT1 2026-12-14 16.03.SES"));
    EXPECT_EQ(QFileInfo(first.Presets).fileName(), QStringLiteral("ACT1 2026-12-14 16.03.PRE"));
    EXPECT_EQ(QFileInfo(first.Session).path(), ReplacedFolder(paths_));
    EXPECT_EQ(Text(first.Presets), "presets 0");

    // The same minute again: a name of its own. A session without presets, and
    // presets whose session is missing, are kept alone.
    Show(QStringLiteral("ACT1.SES"), "session 1");
    const KeptCopy second = KeepReplacedCopy(paths_, session, shows_ + QStringLiteral("/NONE.PRE"), when);
    EXPECT_EQ(QFileInfo(second.Session).fileName(), QStringLiteral("ACT1 2026-12-14 16.03 (2).SES"));
    EXPECT_TRUE(second.Presets.isEmpty());
    EXPECT_EQ(Text(first.Session), "session 0");
    EXPECT_EQ(Text(second.Session), "session 1");
    const KeptCopy alone = KeepReplacedCopy(paths_, shows_ + QStringLiteral("/ACT9.SES"), presets, when, "unsaved");
    EXPECT_TRUE(alone.Session.isEmpty());
    EXPECT_EQ(QFileInfo(alone.Presets).fileName(), QStringLiteral("ACT9 2026-12-14 16.03 unsaved.PRE"));
    EXPECT_TRUE(KeepReplacedCopy(paths_, shows_ + QStringLiteral("/GONE.SES"), {}, when).Session.isEmpty());

    for (int n = 2; n <= 60; ++n) {
        Show(QStringLiteral("ACT1.SES"), "session " + std::to_string(n));
        KeepReplacedCopy(paths_, session, presets, when.addSecs(60 * n));
    }
    const QStringList left = QDir(ReplacedFolder(paths_)).entryList({QStringLiteral("*.SES")}, QDir::Files);
    EXPECT_EQ(left.size() + QDir(ReplacedFolder(paths_)).entryList({QStringLiteral("ACT9*")}, QDir::Files).size(),
              MaxReplacedCopies);
    // The newest is there, the oldest pairs went whole.
    EXPECT_TRUE(left.contains(QStringLiteral("ACT1 2026-12-14 17.03.SES")));
    EXPECT_FALSE(QFileInfo::exists(first.Session));
    EXPECT_FALSE(QFileInfo::exists(first.Presets));
    EXPECT_EQ(Text(session), "session 60"); // the user's own file is never touched
}

TEST_F(ShowCopiesTest, AShowHasChangesSinceItWasLastInCommonWithAConsole)
{
    const SyncedShows synced(paths_.DataFolder);
    const QString session = shows_ + QStringLiteral("/ACT1.SES"), presets = shows_ + QStringLiteral("/ACT1.PRE");
    EXPECT_FALSE(synced.ChangedSince(session, presets)); // nothing there to change
    Show(QStringLiteral("ACT1.SES"), "made here");
    EXPECT_TRUE(synced.ChangedSince(session, presets)); // never synced: all of it is made here

    Show(QStringLiteral("ACT1.PRE"), "presets");
    synced.Record(session, presets);
    EXPECT_FALSE(synced.ChangedSince(session, presets));
    // Written again with the same bytes (a save without changes) is no change.
    Show(QStringLiteral("ACT1.SES"), "made here");
    EXPECT_FALSE(synced.ChangedSince(session, presets));
    // A note from an earlier version holds another hash of the same bytes; a
    // hash that is neither is a change.
    const QString note = synced.Folder() + QStringLiteral("/ACT1.SES.txt");
    const std::string recorded = Text(note);
    const std::string hash = std::to_string(ReadFileIdentity(session.toStdString())->Hash);
    ASSERT_NE(recorded.find(hash), std::string::npos);
    const auto withHash = [&](const std::string& other) {
        std::string text = recorded;
        text.replace(text.find(hash), hash.size(), other);
        WriteFileAtomic(note.toStdString(), std::string_view(text));
    };
    withHash(std::to_string(*ReadFnvFileHash(session.toStdString())));
    EXPECT_FALSE(synced.ChangedSince(session, presets));
    withHash("12345");
    EXPECT_TRUE(synced.ChangedSince(session, presets));
    synced.Record(session, presets);

    const struct {
        const char* What;
        const char* File;
        std::string_view Text;
        bool Changed;
    } cases[] = {
        {"the session", "ACT1.SES", "changed here", true},
        {"the presets", "ACT1.PRE", "changed here", true},
        {"the same presets under another spelling", "act1.pre", "presets", false},
    };
    for (const auto& c : cases) {
        Show(QStringLiteral("ACT1.SES"), "made here");
        Show(QStringLiteral("ACT1.PRE"), "presets");
        synced.Record(session, presets);
        QFile::remove(presets);
        Show(QString::fromLatin1(c.File), c.Text);
        EXPECT_EQ(synced.ChangedSince(session, presets), c.Changed) << c.What;
        QFile::remove(shows_ + QLatin1Char('/') + QString::fromLatin1(c.File));
    }
    // Presets that went missing are a change; the same name in another folder has no record.
    Show(QStringLiteral("ACT1.PRE"), "presets");
    synced.Record(session, presets);
    QFile::remove(presets);
    EXPECT_TRUE(synced.ChangedSince(session, presets));
    QDir().mkpath(shows_ + QStringLiteral("/other"));
    WriteFileAtomic((shows_ + QStringLiteral("/other/ACT1.SES")).toStdString(), std::string_view("made here"));
    EXPECT_TRUE(synced.ChangedSince(shows_ + QStringLiteral("/other/ACT1.SES"), {}));
}

} // namespace
} // namespace k7::test
