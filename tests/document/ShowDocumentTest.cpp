// The show document without a window: it loads a show, takes its edits as undo
// steps, saves over its files only when they are still as it read them (asking
// through the user interface otherwise), and keeps unsaved work in a recovery
// copy that a second document recovers.
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "document/ShowDocument.h"
#include "edit/CueEdits.h"
#include "session/DemoShow.h"
#include "session/PresetFile.h"
#include "session/SessionFile.h"
#include "show/Show.h"
#include "support/EditRecorders.h"
#include "support/TempFolder.h"

namespace k7::test {
namespace {

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

std::string CueName(const QString& session, int cue)
{
    Show show;
    if (!LoadSession(show, session.toStdString()).Found || !GetCue(show, cue)) return "(none)";
    return GetCue(show, cue)->Name;
}

// What the window would be told.
class RecordingHost : public DocumentHost {
public:
    std::vector<QString> Errors;
    std::vector<std::pair<QString, bool>> Opened;
    int TitleChanges = 0;

    void ShowError(const QString& text) override { Errors.push_back(text); }
    void RunCommand(const std::function<void()>& command) override { command(); }
    void ShowOpened(const QString& path, bool hasCues) override { Opened.emplace_back(path, hasCues); }
    void FilesChanged() override { ++TitleChanges; }
    int AutosaveSeconds() const override { return 0; } // the tests write the copy themselves
};

// The views hand the modified mark to the document, as the window's do.
class DocumentViews : public ViewRecorder {
public:
    ShowDocument* Document = nullptr;
    void SetSessionModified(bool on) override
    {
        ViewRecorder::SetSessionModified(on);
        if (Document) Document->SetModified(on);
    }
};

bool Load(ShowDocument& document, const QString& path)
{
    LoadResult result;
    std::unique_ptr<Show> show = document.ReadShow(path, result);
    if (!show) return false;
    document.Open(std::move(show), path, result);
    return true;
}

class ShowDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        views_.Document = &document_;
        show_ = Q(WriteDemoShow(folder_ / "shows").Session);
        ASSERT_TRUE(Load(document_, show_));
    }

    void RenameFirstCue(const std::string& name)
    {
        CueRename(document_.Edit(), nullptr, 0, name);
        document_.CommitEdits();
    }

    TempFolder folder_{"k7-document"};
    AppPaths paths_{Q(folder_.Path()), Q(folder_.Path()), Q(folder_ / "shows")};
    DocumentViews views_;
    ScriptedUser user_;
    RecordingLink link_;
    RecordingHost host_;
    ShowDocument document_{paths_, host_, views_, user_, link_};
    QString show_;
};

TEST_F(ShowDocumentTest, OpensAShowAndSavesItsEditsAsOneUndoStep)
{
    ASSERT_EQ(host_.Opened.size(), 1u);
    EXPECT_EQ(host_.Opened[0], std::make_pair(show_, true));
    EXPECT_EQ(document_.SessionFilename(), show_);
    EXPECT_TRUE(document_.PresetFilename().endsWith(QStringLiteral("DEMO.PRE")));
    EXPECT_FALSE(document_.Modified());

    RenameFirstCue("Doors open");
    EXPECT_TRUE(document_.Modified());
    EXPECT_EQ(document_.History().UndoText(), "Rename Cue 1.00");
    EXPECT_EQ(document_.Save(), ShowDocument::SaveResult::Saved);
    EXPECT_FALSE(document_.Modified());
    EXPECT_EQ(CueName(show_, 0), "Doors open");

    // Undone after the save, the show differs from its files again.
    document_.Undo();
    EXPECT_TRUE(document_.Modified());
    EXPECT_EQ(GetCue(document_.CurrentShow(), 0)->Name, "Preshow");
    EXPECT_TRUE(host_.Errors.empty());
}

TEST_F(ShowDocumentTest, ASaveOverAFileChangedElsewhereAsksFirst)
{
    struct Case {
        Answer Given;
        ShowDocument::SaveResult Result;
        std::string OnDisk;
    };
    const Case cases[] = {
        {Answer::Yes, ShowDocument::SaveResult::Saved, "Ours"},
        {Answer::No, ShowDocument::SaveResult::SaveAs, "Theirs"},
        {Answer::Cancel, ShowDocument::SaveResult::NotSaved, "Theirs"},
    };
    for (const Case& c : cases) {
        WriteDemoShow(folder_ / "shows");
        ASSERT_TRUE(Load(document_, show_));
        RenameFirstCue("Ours");
        // Another program saves the show meanwhile.
        Show other;
        ASSERT_TRUE(LoadSession(other, show_.toStdString()).Found);
        GetCue(other, 0)->Name = "Theirs";
        ASSERT_TRUE(SaveShowFiles(other, show_.toStdString(), {}));

        user_.Questions.clear();
        user_.Answers = {c.Given};
        EXPECT_EQ(document_.Save(), c.Result);
        ASSERT_EQ(user_.Questions.size(), 1u);
        EXPECT_NE(user_.Questions[0].find("was changed by another program"), std::string::npos);
        EXPECT_EQ(CueName(show_, 0), c.OnDisk);
        EXPECT_EQ(document_.Modified(), c.Result != ShowDocument::SaveResult::Saved);
    }
}

TEST_F(ShowDocumentTest, SaveAsMovesTheShowInsideTheShowsFolderAndKeepsABackupOutside)
{
    RenameFirstCue("Doors open");
    const QString backup = Q(folder_ / "stick.SES");
    EXPECT_EQ(document_.SaveAs(backup, paths_.DefaultShowsFolder), ShowDocument::SaveAsResult::Backup);
    EXPECT_EQ(document_.SessionFilename(), show_);
    EXPECT_TRUE(document_.Modified()); // the show's own files are not up to date
    EXPECT_EQ(CueName(backup, 0), "Doors open");

    const QString moved = Q(folder_ / "shows" / "ACT1.SES");
    EXPECT_EQ(document_.SaveAs(moved, paths_.DefaultShowsFolder), ShowDocument::SaveAsResult::Moved);
    EXPECT_EQ(document_.SessionFilename(), moved);
    EXPECT_TRUE(document_.PresetFilename().endsWith(QStringLiteral("ACT1.PRE")));
    EXPECT_FALSE(document_.Modified());
    EXPECT_EQ(CueName(moved, 0), "Doors open");
    EXPECT_EQ(CueName(show_, 0), "Preshow");

    // A preset file's name is refused, and nothing changes.
    EXPECT_EQ(document_.SaveAs(Q(folder_ / "shows" / "ACT2.PRE"), paths_.DefaultShowsFolder),
              ShowDocument::SaveAsResult::NotSaved);
    EXPECT_EQ(host_.Errors.size(), 1u);
    EXPECT_EQ(document_.SessionFilename(), moved);
}

TEST_F(ShowDocumentTest, UnsavedWorkIsKeptInARecoveryCopyThatAnotherDocumentRecovers)
{
    EXPECT_FALSE(document_.Autosave()); // nothing to keep
    RenameFirstCue("Doors open");
    ASSERT_TRUE(document_.Autosave());
    document_.WaitForAutosave();
    QCoreApplication::processEvents(); // the copy is in place once its end is reported
    ASSERT_TRUE(document_.Recovery());
    const RecoveryCopy copy = *document_.Recovery();
    EXPECT_TRUE(QFile::exists(copy.Note));
    EXPECT_EQ(CueName(copy.Session, 0), "Doors open");
    EXPECT_EQ(CueName(show_, 0), "Preshow"); // never the user's file

    DocumentViews views;
    RecordingHost host;
    ShowDocument recovered(paths_, host, views, user_, link_);
    views.Document = &recovered;
    ASSERT_TRUE(recovered.Recover(copy, [&](const QString& path) { return Load(recovered, path); }));
    EXPECT_EQ(recovered.SessionFilename(), show_);
    EXPECT_TRUE(recovered.Modified());
    EXPECT_EQ(GetCue(recovered.CurrentShow(), 0)->Name, "Doors open");
    ASSERT_TRUE(recovered.Recovery());
    EXPECT_EQ(recovered.Recovery()->Process, QCoreApplication::applicationPid());

    // Saved, the show needs no copy any more.
    EXPECT_EQ(recovered.Save(), ShowDocument::SaveResult::Saved);
    EXPECT_FALSE(recovered.Recovery());
    EXPECT_FALSE(QFile::exists(copy.Note));
    EXPECT_EQ(CueName(show_, 0), "Doors open");
}

} // namespace
} // namespace k7::test

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
