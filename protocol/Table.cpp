/*
 * Formats the line for a dropped message and hands lines to one process-wide sink, kept in an
 * atomic pointer.
 */
#include "protocol/Table.h"

#include <atomic>

namespace protocol {

namespace {
std::atomic<LogSink> g_sink{nullptr};
}  // namespace

std::string DropLine(std::string_view category, const Outcome& o) {
    std::string line = "dropped ";
    line += category;
    line += " message ";
    line += o.sub < 0 ? std::string("(none)") : std::to_string(o.sub);
    line += ": failed on '";
    line += o.field != nullptr ? o.field : "";
    line += "'";
    return line;
}

void SetLogSink(LogSink sink) {
    g_sink.store(sink);
}

void LogDrop(std::string_view line) {
    // Loaded once, so the pointer tested is the one called even if SetLogSink runs in between.
    if (LogSink s = g_sink.load()) s(line);
}

}  // namespace protocol
