// The script of k7console: one timed action per line,
//
//   <milliseconds after start> <action> [arguments]
//
// Blank lines and lines starting with # are skipped. Actions:
//   timecode <quarter-frames> [rate code]   TimecodeMessage to every connected device
//   fire <cue index>                        CueParameter 300 (the console fired a cue)
//   rename <cue index> <name...>            CueParameter 86 with the new name
//   session <name...>                       new session name, sent to every device
//   busy | ready                            LinkStatus 2 or 3
//   flood <count>                           that many LiveValue messages at once
//   garbage                                 a stream no device can frame (length 3)
//   silent                                  no more presence, and nothing is answered
//   leave                                   leaving Identity, then exit once all is sent
//   quit                                    exit at once, without leaving
// The console's own edits (sent to a mirrored device):
//   online | offline                        mirror the first identified device, or stop
//   name <cue index> <name...>              renames a cue of its show
//   type <cue index> <name...>              the same, one rename per typed character
//   channel <number> <name...>              renames input channel <number>
//   live <key> <value>                      a live value (key in decimal or 0x hex)
//   liveblock <key> <value> [<key> <value>...]  live values in one block
//   cue <cue index>                         sends the whole cue
//   flag <bit> <state>                      a console flag
#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace k7 {

struct ScriptAction {
    int At = 0; // ms after start
    QString Action;
    QStringList Arguments;
    int Line = 0;
};

// Parses a script; a line it cannot read is reported in `error` (with its
// number) and parsing stops.
std::vector<ScriptAction> ParseConsoleScript(const QString& text, QString* error);

} // namespace k7
