#include "social/FriendText.h"

namespace friendtext {

std::string ShownNick(const std::string& nick, std::size_t maxChars) {
    // Only "</noparse>" ends a literal run: each '<' is written inside the
    // run, which then closes and opens again, so nothing typed can end it.
    std::string out = "<noparse>";
    std::size_t chars = 0;
    for (std::size_t i = 0; i < nick.size();) {
        const auto lead = static_cast<unsigned char>(nick[i]);
        std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        if (i + len > nick.size()) len = nick.size() - i;
        if (chars == maxChars) {
            out += "\xE2\x80\xA6";  // an ellipsis
            break;
        }
        ++chars;
        if (lead < 0x20 || lead == 0x7F) {
            out += ' ';
        } else if (lead == '<') {
            out += "<</noparse><noparse>";
        } else {
            out.append(nick, i, len);
        }
        i += len;
    }
    out += "</noparse>";
    return out;
}

}  // namespace friendtext
