// Runs k7rev in-process and keeps what it printed.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"

namespace k7::test {

struct RunResult {
    int status = -1;
    std::string out, err;
};

inline RunResult K7(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    RunResult r;
    r.status = cli::RunK7Rev(args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

} // namespace k7::test
