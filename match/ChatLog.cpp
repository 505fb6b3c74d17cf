#include "match/ChatLog.h"

#include <cctype>
#include <string_view>

namespace match {

namespace {

bool StartsNoCase(const std::string& s, size_t at, std::string_view what) {
    if (s.size() - at < what.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != what[i]) return false;
    return true;
}

}  // namespace

std::string ChatLine::Rich() const {
    switch (kind) {
        case Kind::Notice:
            break;
        case Kind::Phase:
            return "<i><color=" + colour + ">" + text + "</color></i>";
        case Kind::Said:
            return "<color=" + colour + ">" + sender + " </color>: " + ChatLog::Literal(text);
    }
    return text;
}

void ChatLog::Notice(std::string richText) {
    Push({ChatLine::Kind::Notice, {}, {}, std::move(richText)});
}

void ChatLog::Phase(std::string message) {
    Push({ChatLine::Kind::Phase, {}, kPhaseInk, std::move(message)});
}

void ChatLog::Said(std::string sender, std::string colour, std::string text) {
    Push({ChatLine::Kind::Said, std::move(sender), std::move(colour), std::move(text)});
}

void ChatLog::Add(ChatLine line) {
    Push(std::move(line));
}

void ChatLog::Push(ChatLine line) {
    lines_.push_back(std::move(line));
    if (lines_.size() < kMaxLines + kDropStep) return;
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(kDropStep));
    ++clears_;
}

void ChatLog::Clear() {
    lines_.clear();
    ++clears_;
}

std::string ChatLog::Literal(const std::string& text) {
    // Only "</noparse>" ends a literal run, so every '<' that would start one
    // closes the run itself and the rest follows in a new run. Line breaks
    // would start a new chat line; they become spaces. Any other control
    // character (a NUL would end the line for a C-string renderer) shows as
    // the replacement character, so nothing after it is hidden.
    std::string out = "<noparse>";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r' || c == '\t') {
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

}  // namespace match
