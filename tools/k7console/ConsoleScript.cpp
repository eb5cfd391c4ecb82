/*
 * Turns script text into a list of timed actions, one for each line that is neither blank nor
 * starts with #. The first word is the delay in milliseconds, the second is the action name,
 * lower-cased, and the rest are its arguments. A single unreadable line makes the whole result
 * empty.
 */
#include "ConsoleScript.h"

#include <QRegularExpression>
#include <QStringList>

namespace k7 {

namespace {

// Returns true only when the name is in the table and at least Least arguments follow it. Extra
// arguments are accepted, so "fire 3 x" passes.
bool KnownAction(const QString& action, int arguments)
{
    static const struct {
        const char* Name;
        int Least;
    } Actions[] = {{"timecode", 1},  {"fire", 1},    {"rename", 2}, {"session", 1}, {"busy", 0},    {"ready", 0},
                   {"flood", 1},     {"garbage", 0}, {"silent", 0}, {"leave", 0},   {"quit", 0},    {"sync", 0},
                   {"online", 0},    {"offline", 0}, {"name", 2},   {"type", 2},    {"channel", 2}, {"live", 2},
                   {"liveblock", 2}, {"cue", 1},     {"flag", 2}};
    for (const auto& a : Actions)
        if (action == QLatin1String(a.Name)) return arguments >= a.Least;
    return false;
}

} // namespace

std::vector<ScriptAction> ParseConsoleScript(const QString& text, QString* error)
{
    std::vector<ScriptAction> actions;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // trimmed() also drops a trailing \r, so scripts with CRLF endings split on '\n' parse the
        // same as LF ones.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        bool ok = false;
        ScriptAction a;
        a.At = words.value(0).toInt(&ok);
        a.Line = i + 1;
        a.Action = words.value(1).toLower();
        a.Arguments = words.mid(2);
        // A non-numeric or negative time, an unknown action or too few arguments rejects the
        // script. A line holding only "100" fails because its action is empty. The error names the
        // 1-based line.
        if (!ok || a.At < 0 || !KnownAction(a.Action, static_cast<int>(a.Arguments.size()))) {
            if (error) *error = QStringLiteral("line %1 is not an action: %2").arg(i + 1).arg(line);
            return {};
        }
        actions.push_back(a);
    }
    return actions;
}

} // namespace k7
