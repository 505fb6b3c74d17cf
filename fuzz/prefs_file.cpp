// Arbitrary bytes as the stored preferences file, read at start. A file that
// loads is saved and read again and must give the same keys; one that does
// not is set aside and the preferences start empty. Nothing may crash, hang
// or trip a sanitizer (numbers out of range included).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Log.h"
#include "engine/Prefs.h"

namespace {

// One folder per process, so parallel runs do not share files.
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
                 ("qv-fuzz-prefs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }()};
    return dir.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (Dir() / "prefs.json").string();
    std::filesystem::remove(path + ".corrupt");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Prefs prefs(path);
    if (!prefs.Load()) {
        if (!prefs.All().empty()) std::abort();
        return 0;
    }
    for (const auto& [key, value] : prefs.All()) {
        (void)prefs.GetString(key);
        (void)prefs.GetInt(key);
        (void)prefs.GetFloat(key);
    }
    prefs.SetString("fuzz", "written");
    if (!prefs.Save()) return 0;
    engine::Prefs again(path);
    if (!again.Load() || again.All().size() != prefs.All().size()) std::abort();
    return 0;
}
