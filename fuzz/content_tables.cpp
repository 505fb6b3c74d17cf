// Arbitrary bytes as one of the content tables: the first byte picks the file
// (in load order), the rest is its text, and the other files are the real
// ones, so a fault in one table meets the cross-checks against the others.
// Loading either gives tables whose every index the accessors answer, or one
// error that names a file; nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "economy/tables/ContentTables.h"

namespace {

const std::map<std::string, std::string, std::less<>>& RealFiles() {
    static const auto files = [] {
        std::map<std::string, std::string, std::less<>> m;
        for (std::string_view name : economy::ContentTables::FileNames()) {
            std::ifstream in(std::string(QV_CONTENT_DIR) + "/" + std::string(name),
                             std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            m.emplace(std::string(name), text.str());
        }
        return m;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto& names = economy::ContentTables::FileNames();
    const std::string_view fuzzed = names[data[0] % names.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto result =
        economy::ContentTables::LoadWith([&](std::string_view file) -> std::optional<std::string> {
            if (file == fuzzed) return std::string(text);
            auto it = RealFiles().find(file);
            if (it == RealFiles().end()) return std::nullopt;
            return it->second;
        });
    if (!result.ok()) {
        if (result.error.file.empty()) std::abort();
        return 0;
    }
    // Every accessor, inside and just outside its table.
    const economy::ContentTables& t = *result.tables;
    for (int i = -1; i < 300; ++i) {
        (void)t.RoleAt(i);
        (void)t.RoleCardAt(i);
        (void)t.MaskAt(i);
        (void)t.TombAt(i);
        (void)t.FrameAt(i);
        (void)t.EmotePackAt(i);
        (void)t.EmoteAt(i % 16, i);
        (void)t.BoostAt(i);
        (void)t.GiftAt(i);
        (void)t.CoinAt(i);
        (void)t.GemAt(i);
        (void)t.RankAt(i);
        (void)t.PassLevelAt(i);
        (void)t.SeasonAt(i);
        (void)t.PackByID(i);
        for (char16_t kind : {u'B', u'C', u'E', u'F', u'M', u'T', u'X'}) (void)t.HasRecord(kind, i);
    }
    return 0;
}
