// k7rev: inspect, check, edit and re-save show files without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace k7::cli {

// Runs k7rev with the arguments after the program name. Returns the exit
// status: 0 ok, 1 a problem found in the file, 2 bad usage.
int RunK7Rev(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace k7::cli
