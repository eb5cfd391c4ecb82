// The main window with its console link against k7console peers on loopback:
// link-driven enable rules, the Connections dialog flow, a link that cannot
// start, and closing while connected.
#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "ConsoleSimulator.h"
#include "app/ConnectionsForm.h"
#include "app/ConsoleLink.h"
#include "app/Main.h"
#include "session/DemoShow.h"
#include "support/Loopback.h"

namespace k7::test {
namespace {

// SetUp puts the home folder and the link address, broadcast and free ports in the environment
// before any window is made.
class MainLinkTest : public ::testing::Test {
protected:
    QTemporaryDir home_;
    std::unique_ptr<TMainForm> window_;
    // Consoles added by AddConsole; TearDown destroys the window before them.
    std::vector<std::unique_ptr<ConsoleSimulator>> consoles_;
    LinkEndpoint endpoint_;

    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        qputenv("K7_HOME", home_.path().toUtf8());
        // The ports of this endpoint are the ones the window's link and every console use.
        endpoint_ = FreeLoopbackEndpoint();
        qputenv("K7_LINK_ADDRESS", "127.0.0.2");
        qputenv("K7_LINK_BROADCAST", "127.255.255.255");
        qputenv("K7_LINK_TCP_PORT", QByteArray::number(endpoint_.TcpPort));
        qputenv("K7_LINK_UDP_PORT", QByteArray::number(endpoint_.UdpPort));
    }
    void TearDown() override
    {
        // The window goes first, while the consoles it is connected to still exist.
        window_.reset();
        consoles_.clear();
        for (const char* v : {"K7_HOME", "K7_LINK_TCP_PORT", "K7_LINK_UDP_PORT"}) qunsetenv(v);
    }
    QString StartWindow(bool withShow)
    {
        window_ = std::make_unique<TMainForm>(AppPaths::FromEnvironment());
        // The link is started before the show is loaded; its problem text is empty on success, as
        // the tests assert.
        const QString problem = window_->StartLink();
        window_->show();
        // Without a show Start gets an empty name, so the window runs without a session.
        const QString show =
            withShow ? QString::fromStdString(WriteDemoShow(home_.path().toStdString()).Session.string()) : QString();
        window_->Start(show);
        return problem;
    }
    // A reference cast: it throws std::bad_cast if the window's link is of another type.
    ConsoleLink& Link() { return dynamic_cast<ConsoleLink&>(window_->Link()); }
    ConsoleSimulator& AddConsole(int lastByte, const QString& name, int version = ProtocolVersion)
    {
        ConsoleOptions o;
        o.Endpoint = endpoint_;
        o.Endpoint.Address = QStringLiteral("127.0.0.%1").arg(lastByte);
        o.Name = name;
        o.Version = version;
        o.Verbose = false;
        consoles_.push_back(std::make_unique<ConsoleSimulator>(o));
        consoles_.back()->Finished = [] {};
        // An empty string from Start means the console is running; the console is kept even when
        // it is not.
        EXPECT_EQ(consoles_.back()->Start(), QString());
        return *consoles_.back();
    }
    bool Enabled(const char* action) { return window_->ActionNamed(action)->isEnabled(); }
};

TEST_F(MainLinkTest, ConsoleHelloMakesSyncFromUsableEvenWithoutSession)
{
    ASSERT_EQ(StartWindow(false), QString());
    AddConsole(3, "Desk");
    ASSERT_TRUE(WaitFor([&] { return window_->Link().LinkConnected(); }));
    // Enable states are read after Idle, as everywhere in these tests.
    window_->Idle();
    EXPECT_TRUE(Enabled("FileSyncFromItem"));
    EXPECT_FALSE(Enabled("FileSyncToItem"));
    EXPECT_FALSE(Enabled("ConsoleOnlineItem"));
    EXPECT_FALSE(Enabled("LiveUpdateItem"));
}

TEST_F(MainLinkTest, OnLineAsksWhichConsoleOnlyWhenMoreThanOneIsConnected)
{
    ASSERT_EQ(StartWindow(true), QString());
    ConsoleSimulator& desk = AddConsole(3, "Desk");
    ASSERT_TRUE(WaitFor([&] { return window_->Link().LinkConnected(); }));
    window_->Idle();
    ASSERT_TRUE(Enabled("ConsoleOnlineItem"));
    int asked = 0;
    // The stub counts requests for the connection dialog and cancels it by returning false.
    Link().RunDialog = [&] {
        ++asked;
        return false;
    };
    window_->ActionNamed("ConsoleOnlineItem")->trigger();
    // With one console the command goes to it without asking.
    EXPECT_EQ(asked, 0);
    // The console checks the request (it holds another show, so it does not match).
    ASSERT_TRUE(WaitFor([&] {
        // The exact message the simulator records when it refuses to mirror a different show.
        return desk.Events.contains(
            "Console is connected but not mirrored because sessions do not match - RevIdariv: structure differs: "
            "Sync Session required");
    }));

    AddConsole(4, "Stage");
    // The second row having a name is taken as the second console having been identified.
    ASSERT_TRUE(WaitFor([&] {
        return window_->Link().LinkConnected() && Link().Router().ListConnections().size() == 2 &&
               !Link().Router().ListConnections()[1].Name.empty();
    }));
    QStringList rows;
    Link().RunDialog = [&] {
        ++asked;
        QTableWidget* grid = Link().Dialog()->Grid();
        // Each row as address (column 0) and name (column 1), in grid order.
        for (int r = 0; r < grid->rowCount(); ++r) rows << grid->item(r, 0)->text() + " " + grid->item(r, 1)->text();
        EXPECT_EQ(Link().Dialog()->Purpose(), "connect to");
        return false;
    };
    window_->Idle(); // no match: the item is unchecked again
    EXPECT_FALSE(window_->ActionNamed("ConsoleOnlineItem")->isChecked());
    window_->ActionNamed("ConsoleOnlineItem")->trigger();
    // With two connected consoles the dialog is asked for once, listing both, Desk first.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows, (QStringList{"127.0.0.3 Desk", "127.0.0.4 Stage"}));
}

// The dialog shows every heading and name whole, lists a device of another
// software version greyed with the reason, and never lets it be picked.
TEST_F(MainLinkTest, ConnectionsDialogShowsNamesWholeAndGreysDevicesThatCannotConnect)
{
    ASSERT_EQ(StartWindow(true), QString());
    const QString longName = QStringLiteral("Front Of House Desk"); // 19 characters
    AddConsole(3, longName);
    // Version 392 differs from ProtocolVersion, so this console stays unidentified, with a reason.
    AddConsole(4, QStringLiteral("Old Desk"), 392);
    const std::string why = "software version 392, not connected";
    // Waits until both rows exist, one carries the reason and one is identified; the rows may come
    // in either order.
    ASSERT_TRUE(WaitFor([&] {
        const auto rows = Link().Router().ListConnections();
        return rows.size() == 2 &&
               std::any_of(rows.begin(), rows.end(), [&](const ConnectionRow& r) { return r.Why == why; }) &&
               std::any_of(rows.begin(), rows.end(), [](const ConnectionRow& r) { return r.Identified; });
    }));
    const std::vector<ConnectionRow> rows = Link().Router().ListConnections();
    const int good = rows[0].Identified ? 0 : 1, old = 1 - good; // grid rows follow the list
    ConnectionsForm* dialog = Link().Dialog();
    // The dialog is filled directly with the router's rows and shown, without going through a
    // command.
    dialog->ListConnections(QStringLiteral("connect to"), rows);
    dialog->show();
    QTableWidget* grid = dialog->Grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(old, 0)->text(), "127.0.0.4");
    EXPECT_EQ(grid->item(old, 1)->text(), "Old Desk");
    EXPECT_EQ(grid->item(old, 3)->text(), QString::fromStdString(why));
    // NoItemFlags makes the grey row neither selectable nor enabled.
    EXPECT_EQ(grid->item(old, 0)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(grid->item(good, 1)->text(), longName);
    // Names and headings fit their columns; the label reads with single spaces.
    const QFontMetrics metrics(grid->font());
    // Widths are compared with the text's pixel advance in the grid's font, so a cut-off name
    // fails.
    EXPECT_GT(grid->columnWidth(1), metrics.horizontalAdvance(longName));
    EXPECT_GT(grid->columnWidth(2),
              grid->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Mirror")));
    EXPECT_GE(grid->rowHeight(good), metrics.height());
    const auto* label = dialog->findChild<QLabel*>(QStringLiteral("PurposeLabel"));
    EXPECT_EQ(label->text(), "Select the device to connect to");
    EXPECT_EQ(dialog->Purpose(), "connect to");
    // The identified console is the one selected; the grey row cannot be.
    EXPECT_EQ(dialog->SelectedConnection(), rows[static_cast<size_t>(good)].Index);
    // Moving the current cell to the grey row does not make it the selected connection.
    grid->setCurrentCell(old, 0);
    EXPECT_NE(dialog->SelectedConnection(), rows[static_cast<size_t>(old)].Index);
    dialog->hide();
    // With one identified console the commands need no dialog at all.
    int asked = 0;
    Link().RunDialog = [&] {
        ++asked;
        return false;
    };
    window_->Idle();
    // Sync From with one identified and one unidentified console must not call the stub.
    window_->ActionNamed("FileSyncFromItem")->trigger();
    EXPECT_EQ(asked, 0);
}

TEST_F(MainLinkTest, LinkThatCannotStartSaysWhy)
{
    QTcpServer squatter;
    // A server on the editor's address and TCP port, made before the window, so the link's listen
    // fails.
    ASSERT_TRUE(squatter.listen(QHostAddress(QStringLiteral("127.0.0.2")), static_cast<quint16>(endpoint_.TcpPort)));
    const QString problem = StartWindow(true);
    EXPECT_EQ(
        problem,
        QStringLiteral("cannot listen on 127.0.0.2: port %1 is in use by another program").arg(endpoint_.TcpPort));
    auto* label = window_->statusBar()->findChild<QLabel*>(QStringLiteral("LinkStatusLabel"));
    ASSERT_NE(label, nullptr);
    // The status bar shows the same problem text after a fixed prefix.
    EXPECT_EQ(label->text(), "Console link off: " + problem);
    // The connections dialog shows a problem too.
    EXPECT_FALSE(Link().Dialog()->findChild<QLabel*>(QStringLiteral("ProblemLabel"))->text().isEmpty());
}

TEST_F(MainLinkTest, ClosingWhileConnectedSaysGoodbyeAndClosesWhenTheQueuesAreEmpty)
{
    ASSERT_EQ(StartWindow(true), QString());
    ConsoleSimulator& a = AddConsole(3, "A");
    ConsoleSimulator& b = AddConsole(4, "B");
    // Both consoles must have seen the editor connect, and both rows be named, before closing.
    ASSERT_TRUE(WaitFor([&] {
        return a.Events.contains("RevIdariv has connected") && b.Events.contains("RevIdariv has connected") &&
               Link().Router().ListConnections().size() == 2 && !Link().Router().ListConnections()[0].Name.empty() &&
               !Link().Router().ListConnections()[1].Name.empty();
    }));
    EXPECT_FALSE(window_->close()); // the first close only says goodbye
    EXPECT_TRUE(window_->Link().Closing());
    // The window hides later, once the goodbyes are out.
    ASSERT_TRUE(WaitFor([&] { return !window_->isVisible(); }));
    // Each console records the editor's disconnect.
    ASSERT_TRUE(WaitFor([&] {
        return a.Events.contains("RevIdariv has disconnected") && b.Events.contains("RevIdariv has disconnected");
    }));
}

} // namespace
} // namespace k7::test
