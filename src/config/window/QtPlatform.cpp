/*
 * Implements the utility's platform hooks with Qt and Linux calls. Programs and settings tools
 * start as detached processes, files open through the desktop's URL handler, and texts pass
 * through MessageText before reaching a message box. The surface server is found by scanning
 * /proc, so every running check, close request and wait rescans the live process list.
 */
#include "config/window/QtPlatform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <fstream>
#include <sys/types.h>

#include "util/FileIO.h"

namespace k7 {

namespace fs = std::filesystem;

namespace {

const char* const Title = "OrvantoConfig";

QString ToQString(const fs::path& p) { return QString::fromStdString(p.string()); }

} // namespace

QString MessageText(std::string_view text)
{
    // The view is converted using its explicit length, so it need not end in a null; "a\r\nb"
    // comes out as "a\nb".
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace("\r\n", "\n");
}

bool QtConfigPlatform::StartProgram(const fs::path& program, const std::vector<std::string>& args,
                                    const fs::path& workingFolder)
{
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    // The result only says whether the process started; its exit is never awaited.
    return QProcess::startDetached(ToQString(program), list, ToQString(workingFolder));
}

bool QtConfigPlatform::OpenInTextEditor(const fs::path& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(file)));
}

bool QtConfigPlatform::OpenNetworkSettings()
{
    // The tools are tried in this order and only the first one found on the search path is
    // started, so if a found tool fails to start the result is false and later tools are not
    // tried.
    const std::pair<const char*, QStringList> tools[] = {
        {"nm-connection-editor", {}},
        {"gnome-control-center", {"network"}},
        {"systemsettings", {"kcm_networkmanagement"}},
    };
    for (const auto& [name, args] : tools) {
        const QString exe = QStandardPaths::findExecutable(name);
        if (!exe.isEmpty()) return QProcess::startDetached(exe, args);
    }
    return false;
}

std::string QtConfigPlatform::NetworkSettingsHelp() const
{
    // Lines break with "\r\n", the same breaks that MessageText turns into plain new lines.
    return QCoreApplication::translate("OrvantoConfig",
                                       "The network settings open next.\r\nChoose the connection to the console "
                                       "network, open its IPv4 settings\r\nand change the last number of the address.")
        .toStdString();
}

void QtConfigPlatform::Pause(int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); }

std::optional<std::array<uint8_t, 4>> QtConfigPlatform::LocalAddress()
{
    // The first IPv4 address of an interface that is up, looked up locally (no name service).
    std::optional<std::array<uint8_t, 4>> loopback;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!(nif.flags() & QNetworkInterface::IsUp)) continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol) continue;
            const quint32 v = e.ip().toIPv4Address();
            const std::array<uint8_t, 4> a{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
            // Only the first loopback address is kept, as a fallback, so any up non-loopback IPv4
            // address wins even if it is listed later; with none at all the result is empty.
            if (nif.flags() & QNetworkInterface::IsLoopBack) {
                if (!loopback) loopback = a;
                continue;
            }
            return a;
        }
    }
    return loopback;
}

std::vector<int> ProcessSurfaceServer::FindServers() const
{
    std::vector<int> pids;
    std::error_code ec;
    // The file name is compared in any letter case, and equivalent returns false through e when
    // either path does not exist, so relative or stale paths never match.
    auto isServer = [&](const std::string& path) {
        const fs::path p(path);
        std::error_code e;
        return EqualIgnoringCase(p.filename().string(), "Surfaces.exe") && fs::equivalent(p.parent_path(), folder_, e);
    };
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries are processes, which also means stoi below gets digits only.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code e;
        // An unreadable exe link gives an empty path and no match; the command line is then
        // searched, so a loader naming Surfaces.exe as an argument also counts.
        bool found = isServer(fs::read_symlink(it->path() / "exe", e).string());
        if (!found) {
            std::ifstream f(it->path() / "cmdline", std::ios::binary);
            std::string arg;
            while (!found && std::getline(f, arg, '\0')) found = isServer(arg);
        }
        if (found) pids.push_back(std::stoi(name));
    }
    return pids;
}

bool ProcessSurfaceServer::IsRunning() { return !FindServers().empty(); }

void ProcessSurfaceServer::AskToClose()
{
    // SIGTERM goes to each match and the call returns at once; a failed kill is ignored.
    for (int pid : FindServers()) ::kill(pid, SIGTERM);
}

bool ProcessSurfaceServer::WaitUntilClosed(int milliseconds)
{
    // The check comes before each 100 ms sleep: with 250 it scans at 0, 100, 200 and 300, then
    // gives false.
    for (int waited = 0;; waited += 100) {
        if (FindServers().empty()) return true;
        if (waited >= milliseconds) return false;
        QThread::msleep(100);
    }
}

// parent_ stays null until SetParent, and the box then has no parent window.
void MessageBoxUser::ShowMessage(std::string_view text) { QMessageBox::information(parent_, Title, MessageText(text)); }

void MessageBoxUser::ShowError(std::string_view text) { QMessageBox::critical(parent_, Title, MessageText(text)); }

void MessageBoxUser::ShowWarning(std::string_view text) { QMessageBox::warning(parent_, Title, MessageText(text)); }

bool MessageBoxUser::AskYesNo(std::string_view text)
{
    // Only Yes gives true; closing the box counts as no.
    return QMessageBox::question(parent_, Title, MessageText(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace k7
