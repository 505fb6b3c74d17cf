#pragma once
#include <map>
#include <string>
#include <variant>

namespace engine {

// Stored preferences: string, int and float keys. The whole set is kept in one
// JSON file; Save() writes it atomically (temporary file, flush, rename) with
// owner-only permissions, so a crash never leaves a torn file. A Prefs without
// a path lives in memory only.
class Prefs {
  public:
    explicit Prefs(std::string path = "");

    // Reads the file. A missing file is an empty set; an unreadable or corrupt
    // one is logged, set aside as <path>.corrupt and treated as empty.
    bool Load();
    // Writes the whole set; false (and logged) when the file cannot be written.
    bool Save();

    std::string GetString(const std::string& key, const std::string& def = "") const;
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    using Value = std::variant<std::string, int, float>;
    const std::map<std::string, Value>& All() const { return values_; }
    const std::string& Path() const { return path_; }
    // True when something changed since the last Load or Save (the engine
    // saves a changed set when it shuts down, as the platform does on quit).
    bool Dirty() const { return dirty_; }

  private:
    std::string path_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
};

}  // namespace engine
