/*
 * Turns a string with inline tags into a flat list of runs: text, sprites and line breaks, each
 * stamped with the style in force when it was emitted. The parser walks the input once, left to
 * right. A recognised tag changes the style state, emits a run of its own or switches parsing off
 * for a stretch, while a refused one stays in the text character by character. The value helpers
 * report bad input as an empty optional, which is how a malformed size or colour ends up shown as
 * typed. Since styles are resolved at emission, a tag never affects earlier runs, and one left
 * open lasts to the end.
 */
#include "app/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace app {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes
    // above 127 can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Trims outside the quotes only, so blanks inside them survive. The length check keeps a lone
// quote character, which is both front and back, from being taken for a pair.
std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 &&
        ((s.front() == '"' && s.back() == '"') || (s.front() == '\'' && s.back() == '\''))) {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

std::optional<float> ParseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    float v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole view has to be consumed, so "12abc" fails instead of yielding 12. The finite check
    // is needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// <size=...>: absolute units, +N / -N relative to the current size, or N% of it.
std::optional<float> ParseSize(std::string_view value, float current) {
    // With a current size of 40, "150%" gives 60, "+8" gives 48, and "36" or "36px" gives 36.
    value = Unquote(value);
    if (value.empty()) return std::nullopt;
    std::optional<float> size;
    if (value.back() == '%') {
        auto pct = ParseNumber(value.substr(0, value.size() - 1));
        if (pct) size = current * *pct / 100.0f;
    } else if (value.front() == '+' || value.front() == '-') {
        auto delta = ParseNumber(value.substr(1));
        if (delta) size = current + (value.front() == '+' ? *delta : -*delta);
    } else {
        if (value.size() > 2 && Lower(value.substr(value.size() - 2)) == "px")
            value.remove_suffix(2);
        size = ParseNumber(value);
    }
    // The range applies to the computed size, not to the number written: "-30" at a current size
    // of 20 comes to -10 and is refused.
    if (!size || *size <= 0 || *size > 2000) return std::nullopt;
    return size;
}

std::optional<ui::Color> ParseColor(std::string_view value) {
    value = Unquote(value);
    ui::Color c;
    if (!value.empty() && value.front() == '#') {
        // Only the two lengths the game writes; "#FFF" and friends stay literal.
        if (value.size() != 7 && value.size() != 9) return std::nullopt;
        if (!ui::Color::FromHex(value, c)) return std::nullopt;
        return c;
    }
    if (NamedColor(value, c)) return c;
    return std::nullopt;
}

// Works on a view, so the caller's text must outlive the parser; the runs hold their own copies of
// the characters.
class Parser {
  public:
    Parser(std::string_view text, float baseSize, bool baseBold) : in_(text) {
        RichStyle base;
        base.size = baseSize;
        base.bold = baseBold;
        base_ = base;
    }

    std::vector<RichRun> Run() {
        size_t i = 0;
        while (i < in_.size()) {
            char c = in_[i];
            if (c == '\n') {
                Break();
                ++i;
                continue;
            }
            // Dropped so that a CR LF pair makes one break and leaves no stray character in the
            // text.
            if (c == '\r') {
                ++i;
                continue;
            }
            if (c == '<') {
                size_t close = in_.find('>', i + 1);
                // A '<' opening another tag before this one closes is just a character.
                size_t nextOpen = in_.find('<', i + 1);
                if (close != std::string_view::npos &&
                    (nextOpen == std::string_view::npos || nextOpen > close)) {
                    std::string_view tag = in_.substr(i + 1, close - i - 1);
                    if (ApplyTag(tag, close + 1)) {
                        i = resume_;
                        continue;
                    }
                }
            }
            // A '<' that opened no accepted tag also lands here. Only that one character is
            // consumed, so a tag further on is still found.
            Append(std::string(1, c));
            ++i;
        }
        // Moves the member out and nothing resets the style state, so a parser is good for one run
        // only.
        return std::move(runs_);
    }

  private:
    // Folds the open tags over the base style. The innermost colour and size win, and a base that
    // is bold stays bold whatever the tags do.
    RichStyle Current() const {
        RichStyle s = base_;
        if (!colors_.empty()) {
            s.hasColor = true;
            s.color = colors_.back();
        }
        if (!sizes_.empty()) s.size = sizes_.back();
        s.bold = base_.bold || bold_ > 0;
        s.italic = italic_ > 0;
        s.strike = strike_ > 0;
        s.underline = underline_ > 0;
        return s;
    }

    void Append(const std::string& chars) {
        RichStyle s = Current();
        // Merging equal neighbours undoes the character-by-character feeding: a plain sentence
        // becomes one run, and the bytes of a multi-byte UTF-8 character stay together.
        if (!runs_.empty() && runs_.back().type == RichRun::Type::Text && runs_.back().style == s) {
            runs_.back().text += chars;
            return;
        }
        runs_.push_back({RichRun::Type::Text, chars, s});
    }

    void Break() { runs_.push_back({RichRun::Type::Break, "", Current()}); }

    // Interprets the inside of <...>; false when it is not a tag we know, so
    // the caller shows it as typed. `after` is the index just past the '>'.
    bool ApplyTag(std::string_view tag, size_t after) {
        // Set up front for the ordinary case; noparse moves it further on. The caller reads it
        // only when the result is true.
        resume_ = after;
        // A tag starts right after '<' ("< b >" is text, as in "a < b > c").
        std::string_view t = tag;
        bool closing = !t.empty() && t.front() == '/';
        if (closing) t = t.substr(1);
        if (t.empty() || !std::isalpha(static_cast<unsigned char>(t.front()))) return false;
        size_t nameEnd = 0;
        while (nameEnd < t.size() && std::isalpha(static_cast<unsigned char>(t[nameEnd])))
            ++nameEnd;
        std::string name = Lower(t.substr(0, nameEnd));
        std::string_view rest = t.substr(nameEnd);

        if (closing) {
            if (!rest.empty()) return false;
            return Close(name);
        }
        if (name == "br" && (rest.empty() || rest == "/" || rest == " /")) {
            Break();
            return true;
        }
        if (name == "noparse" && rest.empty()) {
            // Everything up to the closing tag is shown as typed.
            size_t end = FindNoCase(in_, "</noparse>", after);
            std::string_view literal =
                in_.substr(after, (end == std::string_view::npos ? in_.size() : end) - after);
            AppendLiteral(literal);
            // 10 is the length of the closing noparse tag. Without one, the rest of the input is
            // literal.
            resume_ = end == std::string_view::npos ? in_.size() : end + 10;
            return true;
        }
        // Every bare name is settled in this block, so the rest.front() calls below can count on
        // at least one character.
        if (rest.empty()) {
            if (name == "b") return ++bold_, true;
            if (name == "i") return ++italic_, true;
            if (name == "s") return ++strike_, true;
            if (name == "u") return ++underline_, true;
            return false;
        }
        if (name == "color" && rest.front() == '=') {
            auto c = ParseColor(rest.substr(1));
            if (!c) return false;
            colors_.push_back(*c);
            return true;
        }
        if (name == "size" && rest.front() == '=') {
            // Relative sizes build on the innermost open one: 50% inside 50% at a base of 40 gives
            // 20, then 10.
            auto s = ParseSize(rest.substr(1), Current().size);
            if (!s) return false;
            sizes_.push_back(*s);
            return true;
        }
        if (name == "sprite") {
            std::string_view v;
            if (rest.front() == '=') {
                v = rest.substr(1);
            } else {
                if (rest.front() != ' ') return false;
                rest = Trim(rest);
                std::string lower = Lower(rest);
                // The prefix test also guarantees the four characters that substr(4) skips.
                if (lower.rfind("name", 0) != 0) return false;
                v = Trim(rest.substr(4));
                if (v.empty() || v.front() != '=') return false;
                v = v.substr(1);
            }
            v = Unquote(v);
            // Catches leftovers of further attributes: with name="a" x="b", Unquote strips only
            // the outermost pair, leaving a" x="b, and the inner quotes make the tag literal.
            if (v.empty() || v.find_first_of("\"'<>") != std::string_view::npos) return false;
            runs_.push_back({RichRun::Type::Sprite, std::string(v), Current()});
            return true;
        }
        return false;
    }

    // Each kind of tag is undone independently, so b and i may close in either order. A closing
    // tag with nothing open returns false and is shown as typed.
    bool Close(const std::string& name) {
        auto pop = [](auto& stackOrCount) {
            if constexpr (std::is_same_v<std::decay_t<decltype(stackOrCount)>, int>) {
                if (stackOrCount == 0) return false;
                --stackOrCount;
            } else {
                if (stackOrCount.empty()) return false;
                stackOrCount.pop_back();
            }
            return true;
        };
        if (name == "color") return pop(colors_);
        if (name == "size") return pop(sizes_);
        if (name == "b") return pop(bold_);
        if (name == "i") return pop(italic_);
        if (name == "s") return pop(strike_);
        if (name == "u") return pop(underline_);
        return false;
    }

    void AppendLiteral(std::string_view s) {
        size_t start = 0;
        // Runs one step past the last character to flush the final piece. Empty pieces emit no
        // text: "a", two newlines and "b" give text, break, break, text.
        for (size_t k = 0; k <= s.size(); ++k) {
            if (k == s.size() || s[k] == '\n') {
                if (k > start) Append(std::string(s.substr(start, k - start)));
                if (k < s.size()) Break();
                start = k + 1;
            }
        }
    }

    // Only the haystack is lowered, so the needle must already be lower case.
    static size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
        if (needle.size() > hay.size()) return std::string_view::npos;
        for (size_t k = from; k + needle.size() <= hay.size(); ++k) {
            bool match = true;
            for (size_t j = 0; j < needle.size() && match; ++j) {
                match = std::tolower(static_cast<unsigned char>(hay[k + j])) == needle[j];
            }
            if (match) return k;
        }
        return std::string_view::npos;
    }

    std::string_view in_;
    RichStyle base_;
    std::vector<ui::Color> colors_;
    std::vector<float> sizes_;
    // Depths rather than flags, so after two nested b tags the first closing one leaves the text
    // bold.
    int bold_ = 0, italic_ = 0, strike_ = 0, underline_ = 0;
    size_t resume_ = 0;
    std::vector<RichRun> runs_;
};

}  // namespace

// Case is ignored but blanks are not trimmed here. When the name is unknown, `out` is left
// untouched.
bool NamedColor(std::string_view name, ui::Color& out) {
    struct Named {
        const char* name;
        uint8_t r, g, b;
    };
    static constexpr Named kNames[] = {
        {"black", 0, 0, 0},           {"white", 255, 255, 255}, {"red", 255, 0, 0},
        {"green", 0, 255, 0},         {"blue", 0, 0, 255},      {"yellow", 255, 235, 4},
        {"orange", 255, 128, 0},      {"purple", 160, 32, 240}, {"grey", 128, 128, 128},
        {"gray", 128, 128, 128},      {"cyan", 0, 255, 255},    {"magenta", 255, 0, 255},
        {"lightblue", 173, 216, 230},
    };
    std::string lower = Lower(name);
    for (const auto& n : kNames) {
        if (lower == n.name) {
            out = ui::Color::FromBytes(n.r, n.g, n.b);
            return true;
        }
    }
    return false;
}

std::vector<RichRun> ParseRichText(std::string_view text, float baseSize, bool baseBold) {
    return Parser(text, baseSize, baseBold).Run();
}

}  // namespace app
