// Arbitrary bytes as a language file and the banned-word list: the input up
// to its first NUL byte is the English text file (the template every other
// language falls back to), the rest the banned-word list. The language
// manager starts from them as the client does, then every key it read is
// looked up with parameters and the word filter runs over every text. Nothing
// may crash, hang or read out of bounds.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "services/LanguageManager.h"

namespace {

// One content folder per process, so parallel runs do not share files.
// The folder goes when the process ends.
struct Scratch {
    std::filesystem::path path;
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& Dir() {
    static const Scratch dir{[] {
        engine::SetLogSink([](std::string_view) {});
        auto d = std::filesystem::temp_directory_path() /
                 ("qv-fuzz-language-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "Language");
        return d;
    }()};
    return dir.path;
}

void Write(const std::filesystem::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = std::min(in.find('\0'), in.size());
    const std::string_view lang = in.substr(0, nul);
    const std::string_view banned = nul < in.size() ? in.substr(nul + 1) : std::string_view();
    Write(Dir() / "Language" / "en-gb.txt", lang);
    Write(Dir() / "BlackList.txt", banned);

    static engine::Engine engine([] {
        engine::EngineConfig config;
        config.contentDir = Dir();
        return config;
    }());
    services::LanguageManager manager(engine);
    if (!manager.Start()) return 0;
    // Every key of the file, with parameters for its placeholders (the third
    // from the banned list, kept short so the filter's work grows with the
    // file, not with its square), and every text through the word filter.
    const std::string third(banned.substr(0, 32));
    std::size_t at = 0;
    while (at < lang.size()) {
        const std::size_t end = std::min(lang.find('\n', at), lang.size());
        const std::string_view line = lang.substr(at, end - at);
        const std::string key(line.substr(0, line.find(';')));
        const std::string text = manager.GetText(key, {"a", "b", third});
        (void)manager.ClearBlackListWords(text);
        at = end + 1;
    }
    (void)manager.ClearBlackListWords(std::string(banned));
    return 0;
}
