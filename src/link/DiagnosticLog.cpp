/*
 * Opens the log file for appending and sends each line to it, flushed at once.
 */
#include "link/DiagnosticLog.h"

#include <memory>

namespace k7 {

bool DiagnosticLog::OpenFile(const std::string& path)
{
    auto file = std::make_shared<std::ofstream>(path, std::ios::app);
    if (!*file) return false;
    file_ = file;
    sink_ = [file](const std::string& line) { *file << line << '\n' << std::flush; };
    return true;
}

} // namespace k7
