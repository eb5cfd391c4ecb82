// k7rev channels and cg: the input channels with their names, aliases, sets and
// banks, and the control groups of every cue with their titles and members.
// Both only read the show.
#pragma once

#include <filesystem>

#include "cli/CliSupport.h"

namespace CLI {
class App;
}

namespace k7::cli {

enum class TableFormat;

int ChannelsCommand(const std::filesystem::path& file, bool json, Streams io);
int ControlGroupsCommand(const std::filesystem::path& file, TableFormat format, Streams io);

// The two subcommands on the command line.
class ChannelCommands {
public:
    void Register(CLI::App& app);
    // Runs the one that was given: true with its exit status in `status`.
    bool Run(Streams io, int& status) const;

private:
    CLI::App* channels_ = nullptr;
    CLI::App* cg_ = nullptr;
    std::filesystem::path file_;
    bool json_ = false;
    bool csv_ = false;
};

} // namespace k7::cli
