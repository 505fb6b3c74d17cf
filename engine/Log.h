#pragma once
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Diagnostic lines go to the platform log (stderr on the desktop). There are no
// levels. Tests may swap the sink to read what was logged. Thread-safe.
void LogLine(std::string_view line);

template <typename... Args>
void Log(fmt::format_string<Args...> f, Args&&... args) {
    LogLine(fmt::format(f, std::forward<Args>(args)...));
}

using LogSink = std::function<void(std::string_view)>;
// Installs a sink and returns the previous one; an empty sink restores stderr.
LogSink SetLogSink(LogSink sink);

// Captures log lines for the lifetime of the object (tests).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(std::string_view part) const;

  private:
    std::vector<std::string> lines_;
    LogSink previous_;
};

}  // namespace engine
