#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace engine {

// Writes `bytes` to `path` as a whole or not at all: into a temporary file
// beside it (created with `mode`, which is also set on a temporary file left
// over from a crash), flushed to the disk, renamed over `path`, and the
// folder's new entry flushed too. A reader sees the old file or the whole new
// one. The folder must exist. False, with the reason in `why` and nothing
// left behind, on failure.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode,
                         std::string& why);

}  // namespace engine
