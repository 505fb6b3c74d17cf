#pragma once

// The records kept on this device: one file each in a folder of the user's
// data folder (`replays/` beside the preferences), written atomically, the
// newest kKept kept. A shelf without a folder keeps them in memory (tests,
// a client without stored preferences).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "replay/Record.h"

namespace replay {

inline constexpr size_t kKept = 20;

class Shelf {
  public:
    explicit Shelf(std::string folder = "");

    // The folder for a preferences file's path ("" stays "").
    static std::string FolderBeside(const std::string& prefsPath);

    // Stores the record as the newest and lets the oldest beyond kKept go.
    // The file's name, or "" (and one log line) when it could not be written.
    std::string Save(const Record& record);
    // Names of the records, newest first.
    std::vector<std::string> List() const;
    // The record, or nothing with one log line (missing, damaged, another version).
    std::optional<Record> Load(const std::string& name) const;

    const std::string& Folder() const { return folder_; }

  private:
    uint32_t NextNumber() const;

    std::string folder_;
    std::map<std::string, std::string> memory_;
};

// Writes `bytes` to `path` as a whole or not at all (temporary file, flush,
// rename, owner-only), so a crash never leaves a torn record.
bool WriteAtomically(const std::string& path, const std::string& bytes);

}  // namespace replay
