/*
 * Holds typed values in a map and moves them to and from a JSON file as a whole set. Load fills
 * the map, the getters and setters touch only the map, and Save turns it back into text for
 * WriteFileAtomically. dirty_ ties these together: setters and deletions that remove something
 * raise it, Load and a successful Save lower it. Calling Load therefore drops changes that were
 * not saved.
 */
#include "engine/Prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/AtomicFile.h"
#include "engine/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {}  // namespace

Prefs::Prefs(std::string path) : path_(std::move(path)) {}

// False means the file was set aside. Entries skipped for their type or range still give true, and
// the next successful Save writes the file without them.
bool Prefs::Load() {
    values_.clear();
    dirty_ = false;
    if (path_.empty()) return true;

    std::error_code ec;
    if (!fs::exists(path_, ec)) return true;

    // Returns false so that callers can return its result directly. Moving the file away keeps its
    // contents from being overwritten by the next Save.
    auto setAside = [this](const std::string& why) {
        Log("prefs: {} is unreadable ({}); set aside as {}.corrupt", path_, why, path_);
        values_.clear();
        std::error_code rec;
        fs::rename(path_, path_ + ".corrupt", rec);
        if (rec) Log("prefs: could not set {} aside: {}", path_, rec.message());
        return false;
    };

    std::ifstream in(path_, std::ios::binary);
    if (!in) return setAside(std::strerror(errno));
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return setAside("read error");

    nlohmann::json doc = nlohmann::json::parse(buf.str(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return setAside("not JSON");
    if (!doc.is_object()) return setAside("not a JSON object");

    // The way a number is written decides its stored type: 1 loads as an int and 1.0 as a float,
    // so GetFloat on the first gives the default.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (v.is_string()) {
            values_[it.key()] = v.get<std::string>();
        } else if (v.is_number_integer()) {
            // Integers outside int cannot have been written by SetInt.
            bool fits = v.is_number_unsigned()
                            ? v.get<uint64_t>() <= uint64_t(INT_MAX)
                            : (v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX);
            // The parser holds non-negative integers as unsigned, hence the two comparisons:
            // 2147483647 fits, 2147483648 does not, and -2147483648 still does.
            if (fits) {
                values_[it.key()] = int(v.get<int64_t>());
            } else {
                Log("prefs: {}: key '{}' is out of range, ignored", path_, it.key());
            }
        } else if (v.is_number_float()) {
            // Nor a number beyond float: it would be stored as infinity and
            // written back as null.
            const double d = v.get<double>();
            if (std::isfinite(d) && std::fabs(d) <= double(std::numeric_limits<float>::max())) {
                values_[it.key()] = float(d);
            } else {
                Log("prefs: {}: key '{}' is out of range, ignored", path_, it.key());
            }
        } else {
            Log("prefs: {}: key '{}' has an unsupported type, ignored", path_, it.key());
        }
    }
    return true;
}

bool Prefs::Save() {
    if (path_.empty()) {
        dirty_ = false;
        return true;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& entry : values_) {
        const std::string& key = entry.first;
        // A float is widened to double here, so 0.1f is written as 0.10000000149011612, which
        // narrows back to the same float in Load.
        std::visit([&](const auto& v) { doc[key] = v; }, entry.second);
    }
    std::string data;
    try {
        data = doc.dump(1, '\t');
    } catch (const std::exception&) {
        // Only strings that are not valid UTF-8 can make dump fail; replace
        // them rather than lose the whole set.
        data = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    }
    data += '\n';

    const fs::path target(path_);
    const fs::path dir = target.parent_path();
    std::error_code ec;
    // A bare file name has an empty parent path, and asking to create that would report an error
    // and stop the save.
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) {
            Log("prefs: cannot create {}: {}", dir.string(), ec.message());
            return false;
        }
    }

    std::string why;
    if (!WriteFileAtomically(path_, data, 0600, why)) {
        Log("prefs: saving {} failed: {}", path_, why);
        return false;
    }
    // Reached only after the write succeeded; a failed Save leaves the flag as it was, so the set
    // still counts as changed.
    dirty_ = false;
    return true;
}

// Like the other getters, converts nothing: after SetInt("a", 5), GetString("a", "x") gives "x"
// although HasKey("a") is true.
std::string Prefs::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return def;
}

int Prefs::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return def;
}

float Prefs::GetFloat(const std::string& key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return def;
}

// A setter replaces the old value together with its type, and marks the set changed even when the
// value is equal.
void Prefs::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    dirty_ = true;
}

void Prefs::SetInt(const std::string& key, int value) {
    values_[key] = value;
    dirty_ = true;
}

void Prefs::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    dirty_ = true;
}

bool Prefs::HasKey(const std::string& key) const {
    return values_.count(key) != 0;
}

void Prefs::DeleteKey(const std::string& key) {
    if (values_.erase(key) != 0) dirty_ = true;
}

void Prefs::DeleteAll() {
    // Must be tested before the clear, which would leave nothing to tell whether keys were
    // removed.
    if (!values_.empty()) dirty_ = true;
    values_.clear();
}

}  // namespace engine
