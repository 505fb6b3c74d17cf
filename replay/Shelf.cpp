/*
 * Stores encoded records under eight-digit numbered names, as files in a folder or, without a
 * folder, in the memory_ map. Save takes the next number from List, writes the bytes and then
 * drops what lies beyond the newest kKept. Both the numbering and the dropping rely on List
 * returning the newest first. Load takes only names of the same pattern and leaves judging the
 * bytes to Decode.
 */
#include "replay/Shelf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace replay {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".qvr";
// Records are small (a ten-player match is a few kilobytes); anything far
// beyond that is not one of ours and is not read into memory.
constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

bool IsRecordName(const std::string& name) {
    // Eight digits and the suffix: nothing else in the folder is ours.
    if (name.size() != 8 + std::strlen(kSuffix)) return false;
    for (size_t i = 0; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return name.compare(8, std::string::npos, kSuffix) == 0;
}

}  // namespace

bool WriteAtomically(const std::string& path, const std::string& bytes) {
    const fs::path target(path);
    std::error_code ec;
    // A bare file name has no parent, and then there is no folder to create.
    if (!target.parent_path().empty()) fs::create_directories(target.parent_path(), ec);
    if (ec) {
        engine::Log("replay: cannot create {}: {}", target.parent_path().string(), ec.message());
        return false;
    }
    std::string why;
    if (!engine::WriteFileAtomically(path, bytes, 0600, why)) {
        engine::Log("replay: saving {} failed: {}", path, why);
        return false;
    }
    return true;
}

Shelf::Shelf(std::string folder) : folder_(std::move(folder)) {}

std::string Shelf::FolderBeside(const std::string& prefsPath) {
    if (prefsPath.empty()) return "";
    // "/data/prefs.json" gives "/data/replays".
    return (fs::path(prefsPath).parent_path() / "replays").string();
}

std::vector<std::string> Shelf::List() const {
    std::vector<std::string> names;
    if (folder_.empty()) {
        for (const auto& entry : memory_) names.push_back(entry.first);
    } else {
        std::error_code ec;
        // The error_code forms do not throw on a filesystem error, so a folder that does not exist
        // yet simply lists as empty.
        for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (IsRecordName(name)) names.push_back(name);
        }
    }
    // Zero-padded numbers sort as they were made.
    std::sort(names.rbegin(), names.rend());
    return names;
}

uint32_t Shelf::NextNumber() const {
    const std::vector<std::string> names = List();
    if (names.empty()) return 1;
    // The first eight characters are digits in every listed name, so stoul has a number to parse:
    // "00000041.qvr" leads to 42.
    return static_cast<uint32_t>(std::stoul(names.front().substr(0, 8))) + 1;
}

std::string Shelf::Save(const Record& record) {
    // The remainder keeps the number within the eight digits that IsRecordName demands.
    const std::string name = fmt::format("{:08}{}", NextNumber() % 100000000u, kSuffix);
    const std::string bytes = Encode(record);
    if (folder_.empty()) {
        memory_[name] = bytes;
    } else if (!WriteAtomically((fs::path(folder_) / name).string(), bytes)) {
        // Leaving before the clean-up means a failed save costs no older record.
        return "";
    }
    const std::vector<std::string> names = List();
    // Index kKept is the first name too many. The loop clears any surplus, not just one, and a
    // file that could not be removed is listed again at the next save.
    for (size_t i = kKept; i < names.size(); ++i) {
        if (folder_.empty()) {
            memory_.erase(names[i]);
        } else {
            std::error_code ec;
            fs::remove(fs::path(folder_) / names[i], ec);
        }
    }
    return name;
}

std::optional<Record> Shelf::Load(const std::string& name) const {
    // The pattern leaves no room for a separator or "..", so the path joined below stays inside
    // the folder.
    if (!IsRecordName(name)) {
        engine::Log("replay: refused '{}': not a record's name", name);
        return std::nullopt;
    }
    if (folder_.empty()) {
        auto it = memory_.find(name);
        if (it == memory_.end()) {
            engine::Log("replay: no record {}", name);
            return std::nullopt;
        }
        return Decode(it->second, name);
    }
    const fs::path path = fs::path(folder_) / name;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // The size is known before a byte is read; a missing file shows up here as an error in ec.
    if (ec || size > kMaxFileBytes) {
        engine::Log("replay: cannot read {}: {}", name, ec ? ec.message() : "too large");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that failed to open has the fail bit set without the end-of-file bit, and stops here.
    if (!in.good() && !in.eof()) {
        engine::Log("replay: cannot read {}", name);
        return std::nullopt;
    }
    return Decode(bytes, name);
}

}  // namespace replay
