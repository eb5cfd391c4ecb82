// The main window and one k7console on loopback, each with its own folders:
// the editor's under home/editor (K7_HOME), the console's disk under home/console.
#pragma once
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ConsoleSimulator.h"
#include "app/Main.h"
#include "support/Loopback.h"

namespace k7::test {

class EditorAndConsole : public ::testing::Test {
protected:
    QTemporaryDir home_;
    std::unique_ptr<TMainForm> window_;
    std::unique_ptr<ConsoleSimulator> console_;
    LinkEndpoint endpoint_;
    QString disk_;
    // The own addresses of the two, and the range of their ports (none: any free one).
    QString editorAddress_ = QStringLiteral("127.0.0.2"), consoleAddress_ = QStringLiteral("127.0.0.3");
    std::pair<int, int> ports_;
    // Makes the console Start runs (a test may give it a console of its own kind).
    std::function<std::unique_ptr<ConsoleSimulator>(const ConsoleOptions&)> makeConsole_ = [](const ConsoleOptions& o) {
        return std::make_unique<ConsoleSimulator>(o);
    };

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        QDir(home_.path()).mkpath(QStringLiteral("editor"));
        qputenv("K7_HOME", home_.filePath(QStringLiteral("editor")).toUtf8());
        endpoint_ = ports_.first != 0 ? LoopbackEndpointIn(editorAddress_, ports_.first, ports_.second)
                                      : FreeLoopbackEndpoint();
        qputenv("K7_LINK_ADDRESS", editorAddress_.toUtf8());
        qputenv("K7_LINK_BROADCAST", "127.255.255.255");
        qputenv("K7_LINK_TCP_PORT", QByteArray::number(endpoint_.TcpPort));
        qputenv("K7_LINK_UDP_PORT", QByteArray::number(endpoint_.UdpPort));
        disk_ = home_.filePath(QStringLiteral("console"));
    }
    void TearDown() override
    {
        window_.reset();
        console_.reset();
        for (const char* v : {"K7_HOME", "K7_LINK_TCP_PORT", "K7_LINK_UDP_PORT"}) qunsetenv(v);
    }
    // The editor with `editorShow` (none: no session), then the console "Desk"
    // at 127.0.0.3 with `options` (its endpoint, name and disk are set here);
    // returns once the console is connected.
    void Start(const QString& editorShow, ConsoleOptions options)
    {
        window_ = std::make_unique<TMainForm>(AppPaths::FromEnvironment());
        ASSERT_EQ(window_->StartLink(), QString());
        window_->show();
        window_->Start(editorShow);
        // A received show replaces a file of its name that holds changes made
        // here (a copy is kept); tests of that question answer it themselves.
        window_->AskReplaceReceived = [](const QString&) { return TMainForm::ReceivedShowAnswer::Replace; };
        StartConsole(std::move(options));
    }
    // The console "Desk" at `consoleAddress_` (again); returns once it is connected.
    void StartConsole(ConsoleOptions options)
    {
        options.Endpoint = endpoint_;
        options.Endpoint.Address = consoleAddress_;
        options.Name = QStringLiteral("Desk");
        options.Disk = disk_;
        options.Verbose = false;
        console_ = makeConsole_(options);
        console_->Finished = [] {};
        ASSERT_EQ(console_->Start(), QString());
        ASSERT_TRUE(WaitFor([&] { return window_->Link().LinkConnected(); }));
        window_->Idle();
    }
};

} // namespace k7::test
