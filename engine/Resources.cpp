/*
 * Turns names into files under one content folder and reads, lists or locates them. The lookups
 * add their folder and extension where needed and pass the name through Resolve, which refuses
 * names leading outside; only an empty folder in ListTexts skips it and means the content folder
 * itself. Nothing is cached, so each call looks at the disk again.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;

namespace {

// Gives nothing for folders and missing files. An empty file still yields an empty string, because
// only the input stream's bad state is tested.
std::optional<std::string> ReadWhole(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buf.str();
}

// True when `p` lies at or below `root` (both already canonical).
bool IsBelow(const fs::path& p, const fs::path& root) {
    // Compares whole components, not characters: /data/content2/a is not below /data/content,
    // since "content2" differs from "content". A path shorter than the root fails too.
    auto r = root.begin();
    auto q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (q == p.end() || *q != *r) return false;
    }
    return true;
}

}  // namespace

Resources::Resources(fs::path contentDir) : dir_(std::move(contentDir)) {}

std::optional<fs::path> Resources::Resolve(std::string_view relativePath) const {
    // System calls end a path at a NUL, so the name opened would differ from the name checked.
    if (relativePath.empty() || relativePath.find('\0') != std::string_view::npos)
        return std::nullopt;
    fs::path rel{std::string(relativePath)};
    if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
    // Refuses "a/../b" even though it stays inside; "a..b" is an ordinary name and passes.
    for (const auto& part : rel) {
        if (part == "..") return std::nullopt;
    }
    // A symbolic link inside the content folder could still point outside it.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(dir_, ec);
    if (ec) return std::nullopt;
    // The weak form accepts a path whose last parts do not exist, so a result from Resolve does
    // not mean that the file is there.
    fs::path full = fs::weakly_canonical(dir_ / rel, ec);
    if (ec || !IsBelow(full, root)) return std::nullopt;
    return dir_ / rel;
}

std::optional<std::string> Resources::ReadText(std::string_view name) const {
    auto p = Resolve(std::string(name) + ".txt");
    if (!p) return std::nullopt;
    return ReadWhole(*p);
}

std::vector<std::string> Resources::ListTexts(std::string_view folder) const {
    std::vector<std::string> names;
    std::optional<fs::path> p = folder.empty() ? std::optional<fs::path>(dir_) : Resolve(folder);
    if (!p) return names;
    std::error_code ec;
    fs::directory_iterator it(*p, ec), end;
    // An error while opening or stepping ends the loop, and the names found so far are returned.
    for (; !ec && it != end; it.increment(ec)) {
        const auto& entry = it->path();
        std::error_code fec;
        if (entry.extension() == ".txt" && fs::is_regular_file(entry, fec)) {
            names.push_back(entry.stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> Resources::ReadFile(std::string_view relativePath) const {
    auto p = Resolve(relativePath);
    if (!p) return std::nullopt;
    return ReadWhole(*p);
}

std::optional<fs::path> Resources::SpriteFile(std::string_view id) const {
    if (id.empty()) return std::nullopt;
    auto p = Resolve("sprites/" + std::string(id) + ".png");
    std::error_code ec;
    if (!p || !fs::is_regular_file(*p, ec)) return std::nullopt;
    return p;
}

std::optional<fs::path> Resources::SoundFile(std::string_view clip) const {
    if (clip.empty()) return std::nullopt;
    auto p = Resolve("sounds/" + std::string(clip) + ".wav");
    std::error_code ec;
    if (!p || !fs::is_regular_file(*p, ec)) return std::nullopt;
    return p;
}

}  // namespace engine
