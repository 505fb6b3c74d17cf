/*
 * Turns chat messages, names and account comments into the HTML-flavoured strings that go on the
 * wire, and back into bounded plain text. Outgoing text passes through EscapeHtml, which leaves no
 * raw markup or control byte in it; incoming text passes through PlainText, which drops tags,
 * decodes entities and cuts to a byte limit. Application messages put three escaped fields behind
 * unit separators, and this works because escaping has already turned any separator inside a field
 * into a space. The functions keep no state.
 */
#include "mumble/VoiceText.h"

#include <algorithm>
#include <cstdint>

namespace mumble {

namespace {

constexpr char kSeparator = '\x1F';
constexpr std::string_view kCommentPrefix = "quorvix-account:";

// The length of the UTF-8 character at `i`, 0 when the bytes there are not one.
std::size_t CharLength(std::string_view s, std::size_t i) {
    // The lead byte's top bits give the length: 0xE2 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x82 matches no pattern and gives 0.
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
    return n;
}

void AppendCodePoint(std::string& out, std::uint32_t cp) {
    // Control codes, surrogate halves and values past Unicode's end become a space, so an entity
    // such as &#31; cannot bring a separator into decoded text.
    if (cp < 0x20 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
        out += ' ';
    } else if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For example 0x20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the entity at `i` (just past '&'); false when it is none we know.
bool Entity(std::string_view s, std::size_t& i, std::string& out) {
    const std::size_t end = s.find(';', i);
    // On every false return `i` and `out` are untouched, so the caller can emit the '&' and read
    // on as ordinary text. Refusing an empty name also makes name[0] below valid.
    if (end == std::string_view::npos || end - i > 10 || end == i) return false;
    const std::string_view name = s.substr(i, end - i);
    if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "amp")
        out += '&';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else if (name == "nbsp")
        out += ' ';
    else if (name[0] == '#' && name.size() > 1) {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        std::uint32_t cp = 0;
        std::size_t k = hex ? 2 : 1;
        if (k >= name.size()) return false;
        for (; k < name.size(); ++k) {
            const char c = name[k];
            int d = c >= '0' && c <= '9'          ? c - '0'
                    : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
            if (d < 0) return false;
            cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
            // Checked after each digit, so cp stays small enough that the next multiplication
            // cannot overflow 32 bits.
            if (cp > 0x10FFFF) return false;
        }
        AppendCodePoint(out, cp);
    } else {
        return false;
    }
    i = end + 1;
    return true;
}

// Cuts to at most `maxBytes` without splitting a character.
void Cut(std::string& s, std::size_t maxBytes) {
    if (s.size() <= maxBytes) return;
    // s[n] is the first byte to be dropped; while it is a continuation byte, the cut lies inside a
    // character. With 'a' followed by E2 82 AC and a limit of 3, n goes 3, 2, 1 and only "a"
    // remains.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) >> 6) == 2) --n;
    s.resize(n);
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Also replaces kSeparator, which EncodeChatText relies on.
                out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

// Reads the input once, so a '<' decoded from &lt; is kept as text and never taken for a tag. The
// result may therefore hold markup characters and needs escaping again before it goes out as HTML.
std::string PlainText(std::string_view html, std::size_t maxBytes) {
    std::string out;
    // What is read is bounded too: a megabyte of tags yields nothing anyway.
    const std::size_t limit = std::min(html.size(), maxBytes * 8 + 64);
    // The output may pass maxBytes by one step before the loop stops; Cut then trims it back to a
    // character boundary.
    for (std::size_t i = 0; i < limit && out.size() <= maxBytes;) {
        const char c = html[i];
        if (c == '<') {
            const std::size_t end = html.find('>', i);
            // An unclosed tag ends the text: "hi <b" yields "hi ".
            if (end == std::string_view::npos) break;
            const std::string_view tag = html.substr(i + 1, end - i - 1);
            if (tag.starts_with("br") || tag.starts_with("BR") || tag.starts_with("/p")) out += ' ';
            i = end + 1;
            continue;
        }
        if (c == '&') {
            ++i;
            if (!Entity(html, i, out)) out += '&';
            continue;
        }
        const std::size_t n = CharLength(html, i);
        if (n == 0) {
            ++i;  // not UTF-8: dropped
            continue;
        }
        if (n == 1 && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F))
            out += ' ';
        else
            out.append(html.substr(i, n));
        i += n;
    }
    Cut(out, maxBytes);
    return out;
}

std::string BoundName(std::string_view name) {
    // Escaping first lets a '<' or '&' in the name survive PlainText, which is used here for its
    // length limit and its handling of control and malformed bytes. The longest escape is 6 bytes
    // for one, within the 8 input bytes PlainText reads per output byte. A character split by
    // substr is dropped.
    return PlainText(EscapeHtml(name.substr(0, kMaxNameBytes * 4)), kMaxNameBytes);
}

std::string EncodeChatText(const ChatText& text) {
    // Without a namespace the body is not sent. The escaped message cannot start with a separator,
    // so DecodeChatText reads it as chat.
    if (text.applicationNamespace.empty()) return EscapeHtml(text.message);
    std::string out(1, kSeparator);
    out += EscapeHtml(text.applicationNamespace);
    out += kSeparator;
    out += EscapeHtml(text.applicationBody);
    out += kSeparator;
    out += EscapeHtml(text.message);
    return out;
}

ChatText DecodeChatText(std::string_view wire) {
    ChatText t;
    if (wire.empty() || wire[0] != kSeparator) {
        t.message = PlainText(wire);
        return t;
    }
    // Three parts after the opening separator; a forged one with fewer still
    // counts as an application message, so it is never shown as chat.
    wire.remove_prefix(1);
    std::string_view parts[3];
    // Splits before decoding, at the first two separators only; later ones stay in the message and
    // become spaces. With "abc" alone, the first part is "abc" and the other two are empty.
    for (int k = 0; k < 2; ++k) {
        const std::size_t sep = wire.find(kSeparator);
        parts[k] = wire.substr(0, sep);
        wire = sep == std::string_view::npos ? std::string_view{} : wire.substr(sep + 1);
    }
    parts[2] = wire;
    t.applicationNamespace = PlainText(parts[0], kMaxNameBytes);
    // An empty namespace marks plain chat, so an application message without one gets a
    // placeholder.
    if (t.applicationNamespace.empty()) t.applicationNamespace = "?";
    t.applicationBody = PlainText(parts[1]);
    t.message = PlainText(parts[2]);
    return t;
}

std::string AccountComment(std::string_view accountName) {
    return std::string(kCommentPrefix) + EscapeHtml(accountName);
}

// Undoes AccountComment, up to kMaxNameBytes; a comment without the prefix gives an empty name.
std::string AccountOfComment(std::string_view comment) {
    if (!comment.starts_with(kCommentPrefix)) return {};
    return PlainText(comment.substr(kCommentPrefix.size()), kMaxNameBytes);
}

}  // namespace mumble
