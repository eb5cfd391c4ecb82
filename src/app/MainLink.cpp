// The main window's console link: made from the settings when the program starts.
#include "app/ConsoleLink.h"
#include "app/Main.h"

namespace k7 {

QString TMainForm::StartLink()
{
    const LinkSettings& s = settings_.Link;
    LinkEndpoint endpoint;
    endpoint.Address = s.Address;
    endpoint.Broadcast = s.Broadcast;
    endpoint.TcpPort = s.TcpPort;
    endpoint.UdpPort = s.UdpPort;
    auto link = std::make_unique<ConsoleLink>(*this, endpoint);
    // The hidden diagnostic log, for support: [Link] DiagnosticLog or K7_LINK_LOG names its file.
    QString logPath = QString::fromStdString(settings_.Ini().ReadString(LinkSection, "DiagnosticLog"));
    if (qEnvironmentVariableIsSet("K7_LINK_LOG")) logPath = qEnvironmentVariable("K7_LINK_LOG");
    if (!logPath.isEmpty()) link->Router().Log().OpenFile(logPath.toStdString());
    ConsoleLink* started = link.get();
    SetLink(std::move(link));
    return started->Start();
}

} // namespace k7
