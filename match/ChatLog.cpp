#include "match/ChatLog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace match {

namespace {

bool StartsNoCase(const std::string& s, size_t at, std::string_view what) {
    if (s.size() - at < what.size()) return false;
    for (size_t i = 0; i < what.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != what[i]) return false;
    return true;
}

double Linear(double channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(double r, double g, double b) {
    return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (l >= 'a' && l <= 'f') return l - 'a' + 10;
    return -1;
}

}  // namespace

std::string ChatLog::ReadableOnPanel(const std::string& colour) {
    if ((colour.size() != 7 && colour.size() != 9) || colour[0] != '#') return colour;
    int ch[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * 2 + 1 < colour.size(); ++i) {
        const int hi = HexDigit(colour[1 + 2 * i]), lo = HexDigit(colour[2 + 2 * i]);
        if (hi < 0 || lo < 0) return colour;
        ch[i] = hi * 16 + lo;
    }
    const double panel = Luminance(kPanel[0], kPanel[1], kPanel[2]);
    double r = ch[0], g = ch[1], b = ch[2];
    auto contrast = [&] { return (Luminance(r, g, b) + 0.05) / (panel + 0.05); };
    if (contrast() >= 4.5) return colour;
    // A tenth of the way to white at a time keeps the seat's hue.
    for (int step = 0; step < 10 && contrast() < 4.5; ++step) {
        r += (255 - r) * 0.1;
        g += (255 - g) * 0.1;
        b += (255 - b) * 0.1;
    }
    static const char* kHex = "0123456789ABCDEF";
    std::string out = "#";
    for (double c : {r, g, b, double(ch[3])}) {
        const int v = std::clamp(static_cast<int>(std::lround(c)), 0, 255);
        out += kHex[v / 16];
        out += kHex[v % 16];
    }
    return out;
}

std::string ChatLine::Rich() const {
    switch (kind) {
        case Kind::Notice:
            break;
        case Kind::Phase:
            return "<i><color=" + colour + ">" + text + "</color></i>";
        case Kind::Said:
            return "<color=" + ChatLog::ReadableOnPanel(colour) + ">" + sender +
                   " </color>: " + ChatLog::Literal(text);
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
