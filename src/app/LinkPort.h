// What the main window needs of the console link: its state for the enable
// rules, the leave procedure, the periodic work and the notices about files.
// Until a link is attached the editor is offline: nothing is connected, nothing
// is mirrored and no socket is ever opened.
#pragma once
#include <string>

#include "edit/EditContext.h"

namespace k7 {

class LinkPort : public LinkSender {
public:
    // `LinkConnected`: at least one console completed the identity exchange.
    virtual bool LinkConnected() const = 0;
    // The idle pass: a console confirmed mirroring (`MirrorMatched`), so `Mirroring` goes on.
    virtual void FollowMirrorCheck() = 0;
    // Switches mirroring off on every connection (`SetMirroring` (255, off)).
    virtual void MirroringOff() = 0;
    // `Closing`: the leave message went out; the window closes when the queues are empty.
    virtual bool Closing() const = 0;
    // Sets `Closing` and sends the leaving `Identity` to every connection.
    virtual void Leave() = 0;
    virtual bool QueuesEmpty() const = 0;
    // The watchdog, every 2 s.
    virtual void CheckConnections() = 0;
    virtual void SendSessionName(const std::string& name) = 0;
    virtual void SendFileNotice(int kind, int code, const std::string& path) = 0;
    // The commands "Sync &From Console", "Sync &To Console" and "Console &On-line"
    // (with the wanted state); they pick a console and start the work.
    virtual void SyncFromConsole() = 0;
    virtual void SyncToConsole() = 0;
    virtual void ConsoleOnline(bool wanted) = 0;
    // The show a console named in its last notice is kept here under `path`, not
    // under the name asked for (the user kept both); it still goes by the console's name.
    virtual void PeerShowStoredAs(const std::string& /*path*/) {}
    // A socket event is being handled now (a message from a console, a closed
    // stream): a box opened now would run the event loop inside it, where the
    // console's stream may go. The window waits with its boxes until it returns.
    virtual bool HandlingLinkEvent() const { return false; }
};

// The link while no console link is built in or configured.
class OfflineLink : public LinkPort {
public:
    bool Mirroring() const override { return false; }
    void SendCueValue(int, int, int, std::int32_t) override {}
    void SendCueText(int, int, int, const std::string&) override {}
    void SendMIDIEntry(int, int) override {}
    bool LinkConnected() const override { return false; }
    void FollowMirrorCheck() override {}
    void MirroringOff() override {}
    bool Closing() const override { return false; }
    void Leave() override {}
    bool QueuesEmpty() const override { return true; }
    void CheckConnections() override {}
    void SendSessionName(const std::string&) override {}
    void SendFileNotice(int, int, const std::string&) override {}
    void SyncFromConsole() override {}
    void SyncToConsole() override {}
    void ConsoleOnline(bool) override {}
};

} // namespace k7
