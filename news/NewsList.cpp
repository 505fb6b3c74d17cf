#include "news/NewsList.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>

namespace news {

namespace {

bool StartsNoCase(std::string_view s, std::size_t at, std::string_view word) {
    if (s.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    }
    return true;
}

// Only a JSON integer names a news id: a text ("7", "UserHash"), a fraction
// or a number out of range does not.
std::optional<int> IdOf(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(INT_MAX)) return static_cast<int>(n);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n >= 0 && n <= INT_MAX) return static_cast<int>(n);
    }
    return std::nullopt;
}

// A missing text is an empty one; anything but a text is not an entry.
std::optional<std::string> TextOf(const nlohmann::json& entry, const char* key,
                                  std::size_t maxBytes) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) return std::string();
    if (!it->is_string()) return std::nullopt;
    return CutUtf8(it->get_ref<const std::string&>(), maxBytes);
}

}  // namespace

NewsRead ReadNewsList(std::string_view body) {
    NewsRead out;
    const std::size_t start = body.find('{');
    if (start == std::string_view::npos) {
        out.list.emplace();
        out.error = "no JSON object in the answer";
        return out;
    }
    nlohmann::json doc = nlohmann::json::parse(body.substr(start), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        out.list.emplace();
        out.error = "not a JSON object";
        return out;
    }
    auto it = doc.find("News");
    if (it == doc.end() || it->is_null()) return out;  // a document without a list
    if (!it->is_array()) {
        out.list.emplace();
        out.error = "\"News\" is not a list";
        return out;
    }
    std::vector<News> list;
    for (const nlohmann::json& entry : *it) {
        if (list.size() == kMaxItems) {
            ++out.skipped;
            continue;
        }
        if (!entry.is_object()) {
            ++out.skipped;
            continue;
        }
        auto id = entry.find("Id");
        std::optional<int> n = id == entry.end() ? std::nullopt : IdOf(*id);
        std::optional<std::string> title = TextOf(entry, "Title", kMaxTitleBytes);
        std::optional<std::string> content = TextOf(entry, "Content", kMaxContentBytes);
        if (!n || !title || !content) {
            ++out.skipped;
            continue;
        }
        list.push_back({*n, std::move(*title), std::move(*content)});
    }
    out.list = std::move(list);
    return out;
}

std::string ReadMarkKey(int id) {
    return "newsreaded" + std::to_string(id);
}

std::string Literal(std::string_view text) {
    // Only "</noparse>" ends a literal run, so one written in the text closes
    // the run at its '<' and the rest goes on in a new run.
    std::string out = "<noparse>";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += c;
        } else if (c == '\r') {
            // "\r\n" is one line break; a lone one is dropped.
        } else if (c == '\t') {
            out += ' ';
        } else if (u < 0x20 || u == 0x7F) {
            out += "\xEF\xBF\xBD";  // U+FFFD
        } else if (c == '<' && StartsNoCase(text, i, "</noparse")) {
            out += "<</noparse><noparse>";
        } else {
            out += c;
        }
    }
    return out + "</noparse>";
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    std::size_t end = maxBytes;
    // Back off continuation bytes so the cut falls before a character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string Shorten(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == maxChars) return std::string(text.substr(0, i)) + "\xE2\x80\xA6";
        ++chars;
    }
    return std::string(text);
}

float WrappedHeight(std::string_view text, float fontSize, float width) {
    // A letter is at most about two thirds of the size wide on average in a
    // line, and a line takes a quarter more than the size.
    const double perLine = std::max(1.0, std::floor(width / (fontSize * 0.65)));
    double lines = 0;
    std::size_t chars = 0;
    auto endParagraph = [&] {
        lines += std::max(1.0, std::ceil(static_cast<double>(chars) / perLine));
        chars = 0;
    };
    for (char c : text) {
        if (c == '\n')
            endParagraph();
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++chars;
    }
    endParagraph();
    return static_cast<float>(lines * fontSize * 1.25);
}

}  // namespace news
