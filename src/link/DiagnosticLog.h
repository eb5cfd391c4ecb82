// The link's diagnostic log: one line per message sent (per connection copy)
// and received (except timecode), and the socket errors. No command shows it;
// for support it is written to a file named by the setting [Link] DiagnosticLog
// or the environment variable K7_LINK_LOG.
#pragma once
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace k7 {

class DiagnosticLog {
public:
    // Whether lines are kept at all; callers skip formatting while it is off.
    bool Shown() const { return static_cast<bool>(sink_); }
    void Add(const std::string& line)
    {
        if (sink_) sink_(line);
    }
    // Lines go to `sink` (nothing: the log is off).
    void SetSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // Lines are appended to the file; returns false when it cannot be opened.
    bool OpenFile(const std::string& path);

private:
    std::function<void(const std::string&)> sink_;
    std::shared_ptr<std::ofstream> file_;
};

} // namespace k7
