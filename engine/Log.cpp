#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// Recursive so that a sink which itself logs does not deadlock; holding the
// lock while the sink runs keeps lines from different threads whole.
std::recursive_mutex& LogMutex() {
    static std::recursive_mutex m;
    return m;
}

LogSink& CurrentSink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void LogLine(std::string_view line) {
    std::lock_guard lock(LogMutex());
    LogSink& sink = CurrentSink();
    if (sink) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

LogSink SetLogSink(LogSink sink) {
    std::lock_guard lock(LogMutex());
    LogSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

LogCapture::LogCapture() {
    previous_ = SetLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

LogCapture::~LogCapture() {
    SetLogSink(std::move(previous_));
}

bool LogCapture::Contains(std::string_view part) const {
    std::lock_guard lock(LogMutex());
    for (const auto& l : lines_) {
        if (l.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace engine
