#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The application's resources under the content folder: text resources
// ("Language/en-gb" is content/Language/en-gb.txt), JSON tables
// ("tables/masks" is content/tables/masks.json) and sprites by id
// (content/sprites/<id>.png). Names come from code and data files; a name that
// would leave the content folder ("..", an absolute path) is refused.
class Resources {
  public:
    explicit Resources(std::filesystem::path contentDir);
    const std::filesystem::path& Dir() const { return dir_; }

    std::optional<std::string> ReadText(std::string_view name) const;
    // Names (without extension) of the text resources in a folder, sorted.
    std::vector<std::string> ListTexts(std::string_view folder) const;
    std::optional<std::string> ReadFile(std::string_view relativePath) const;
    // The picture file of a sprite id, when there is one.
    std::optional<std::filesystem::path> SpriteFile(std::string_view id) const;
    std::optional<std::filesystem::path> SoundFile(std::string_view clip) const;
    // A safe path below the content folder, or none.
    std::optional<std::filesystem::path> Resolve(std::string_view relativePath) const;

  private:
    std::filesystem::path dir_;
};

}  // namespace engine
