/*
 * Turns a colour into "#RRGGBBAA" text; the float version first scales its channels to bytes with
 * ToChannel and then calls the byte version, so both share one format.
 */
#include "net/Define.h"

#include <algorithm>
#include <cmath>

namespace FTServerCore::Define {

namespace {

void AppendHex(std::string& s, std::uint8_t v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    s.push_back(kHex[v >> 4]);
    s.push_back(kHex[v & 0x0F]);
}

std::uint8_t ToChannel(float f) {
    if (!(f > 0.0f)) return 0;  // also NaN
    // The clamp keeps the result within a byte; 0.5 becomes 127.5 and rounds up to 128.
    return static_cast<std::uint8_t>(std::lround(std::min(f, 1.0f) * 255.0f));
}

}  // namespace

std::string ColorHexFromColor(Rgba color) {
    std::string s = "#";
    s.reserve(9);
    AppendHex(s, color.r);
    AppendHex(s, color.g);
    AppendHex(s, color.b);
    AppendHex(s, color.a);
    return s;
}

std::string ColorHexFromColor(float r, float g, float b, float a) {
    return ColorHexFromColor(Rgba{ToChannel(r), ToChannel(g), ToChannel(b), ToChannel(a)});
}

}  // namespace FTServerCore::Define
