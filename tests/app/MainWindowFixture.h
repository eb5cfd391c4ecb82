// The main window test fixture: K7_HOME points at a fresh folder, the demo
// show is written there, and the window is started as the program starts it.
#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/Main.h"
#include "grids/CueGrid.h"
#include "session/DemoShow.h"

namespace k7::test {

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("K7_HOME", home_.path().toUtf8());
    }
    void TearDown() override
    {
        if (window_) {
            window_->Settings().SessionFilename.clear();
            window_.reset();
        }
        qunsetenv("K7_HOME");
    }

    QString HomeFile(const QString& name) const { return QDir(home_.path()).filePath(name); }

    // DEMO.SES and DEMO.PRE in the home folder (the shows folder).
    QString WriteDemo(const QString& presetName = "DEMO.PRE")
    {
        const DemoFiles files = WriteDemoShow(home_.path().toStdString());
        if (presetName != "DEMO.PRE")
            QFile::rename(QString::fromStdString(files.Presets.string()), HomeFile(presetName));
        return QString::fromStdString(files.Session.string());
    }
    void WriteSettings(const QString& text)
    {
        QFile f(HomeFile("K7RevIdariv.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    QString SettingsText() const { return QString::fromUtf8(FileBytes(HomeFile("K7RevIdariv.ini"))); }

    void StartWindow(const QString& commandLine = {})
    {
        window_ = std::make_unique<TMainForm>(AppPaths::FromEnvironment());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        window_->Start(commandLine);
    }
    // Loads the demo and makes one edit through the cue list, as a user would.
    void LoadAndEdit()
    {
        StartWindow(WriteDemo());
        auto* cues = static_cast<TCueGridForm*>(window_->ShowEditor(EditorId::CueGrid));
        ASSERT_NE(cues, nullptr);
        tCueGrid* grid = cues->CueGrid();
        grid->SetCurrentCell(1, 2);
        grid->OpenEditor();
        ASSERT_NE(grid->ActiveEditor(), nullptr);
        QTest::keyClicks(grid->ActiveEditor(), "Z");
        grid->CloseEditor(true);
    }
    bool CloseWindow()
    {
        window_->close();
        QCoreApplication::processEvents();
        return !window_->isVisible();
    }

    QTemporaryDir home_;
    std::unique_ptr<TMainForm> window_;
};

} // namespace k7::test
