// Runs k7rev in-process and keeps what it printed.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"

namespace k7::test {

struct RunResult {
    int Status = -1;
    std::string Out, Err;
};

inline RunResult K7(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    RunResult r;
    r.Status = cli::RunK7Rev(args, out, err);
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

} // namespace k7::test
