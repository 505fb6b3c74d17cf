#include "social/ProfileText.h"

#include <cstdlib>

#include "net/Define.h"

namespace profile {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool StartsNoCase(const std::string& s, std::size_t at, const char* word) {
    for (std::size_t k = 0; word[k] != '\0'; ++k) {
        if (at + k >= s.size()) return false;
        const char a = s[at + k];
        const char lower = a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a;
        if (lower != word[k]) return false;
    }
    return true;
}

}  // namespace

std::string Clip(const std::string& text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuation(text[i])) continue;
        if (chars == maxChars) return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::string Literal(const std::string& text, std::size_t maxChars) {
    const std::string clipped = Clip(text, maxChars);
    // Only "</noparse>" ends a literal run, so a '<' that would start one
    // closes the run itself and the rest follows in a new run.
    std::string out = "<noparse>";
    for (std::size_t i = 0; i < clipped.size(); ++i) {
        const char c = clipped[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r' || c == '\t') {
            out += ' ';
        } else if (u < 0x20 || u == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD: a NUL would end the text for a C renderer
        } else if (c == '<' && StartsNoCase(clipped, i, "</noparse")) {
            out += "<</noparse><noparse>";
        } else {
            out += c;
        }
    }
    return out + "</noparse>";
}

float EloFill(std::int32_t elo) {
    // The whole quotient of Elo / 800 up to 800: only 800 itself fills the bar.
    if (elo <= 800) return elo == 800 ? 1.0f : 0.0f;
    if (elo >= 3200) return 1.0f;
    const auto points = static_cast<std::uint16_t>(elo);
    return static_cast<float>(points % 400) / 400.0f;
}

std::string RoleText(int role) {
    const auto name = FTServerCore::Define::RoleName(role);
    return name ? std::string(*name) : std::string("UNKNOWN");
}

std::string WinRatioText(std::int16_t ratio) {
    const int r = ratio;
    const int whole = std::abs(r) / 10, tenth = std::abs(r) % 10;
    std::string out = r < 0 ? "-" : "";
    out += std::to_string(whole);
    if (tenth != 0) out += "." + std::to_string(tenth);
    return out + "%";
}

std::string ChaliceText(std::int32_t count) {
    return "x" + std::to_string(count);
}

}  // namespace profile
