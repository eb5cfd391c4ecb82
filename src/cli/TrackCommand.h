// k7rev track: the tracking table of a show (every channel through every cue)
// as text, CSV, JSON or one HTML page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/CliSupport.h"
#include "report/Tracking.h"

namespace CLI {
class App;
}

namespace k7::cli {

// What --param names: a field, every key, or the keys one key text gives
// ("0101:03:01" one channel's parameter, "03:01" that parameter of every channel).
struct TrackedParameter {
    TrackedField Field = TrackedField::Fader;
    TrackingKeys Keys;
    std::string What; // the heading of the page: "fader", "all parameters", "0101:03:01"
};
std::optional<TrackedParameter> ParseTrackedParameter(const std::string& text);

class TrackCommand {
public:
    void Register(CLI::App& app);
    // Runs the command when it was given: true with its exit status in `status`.
    bool Run(Streams io, int& status) const;

private:
    CLI::App* track_ = nullptr;
    std::filesystem::path file_;
    std::filesystem::path out_;
    std::string param_ = "fader";
    bool csv_ = false;
    bool json_ = false;
    bool html_ = false;
};

} // namespace k7::cli
