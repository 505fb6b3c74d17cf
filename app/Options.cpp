/*
 * Turns the command-line arguments into one Options value, or into an error text for the caller to
 * show. ParseOptions walks the arguments once from left to right, and the first bad one ends the
 * walk with no result. Address options go through ParseServer, and what the user left out is
 * filled in after the walk, from the environment or from DefaultPrefsPath. Nothing is kept between
 * calls, though the result depends on environment variables as well as on the arguments.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "app/DesktopPlatform.h"

namespace app {

const char* UsageText() {
    return "usage: quorvix [--headless] [--script FILE] [--prefs FILE] [--server HOST:PORT]\n"
           "               [--voice HOST:PORT] [--voice-tone HZ] [--news HOST:PORT]\n"
           "               [--records HOST:PORT]\n"
           "               [--content DIR] [--lang NAME] [--seed N] [--font FILE]\n"
           "               [--renderer auto|gpu|software]";
}

namespace {

// Splits at the last colon, so an IPv6 host keeps its own: "[::1]:7000" gives host "::1" and port
// 7000. The host may already be overwritten when this returns false, while the port is written
// only on success.
bool ParseServer(const std::string& v, std::string& host, int& port) {
    size_t colon = v.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= v.size()) return false;
    host = v.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty()) return false;
    // The colon is allowed here for IPv6 hosts. The cast matters because isalnum is undefined for
    // a negative char, which a UTF-8 byte can be.
    for (char c : host) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' ||
              c == '_'))
            return false;
    }
    std::string p = v.substr(colon + 1);
    int value = 0;
    auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
    // Comparing ptr with the end refuses trailing characters, as in "80x"; a number too big for
    // int comes back in ec.
    if (ec != std::errc() || ptr != p.data() + p.size() || value < 1 || value > 65535) return false;
    port = value;
    return true;
}

}  // namespace

// An option given twice keeps its last value, and --help does not stop the walk, so a bad option
// after it still fails.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i onto it, so that the loop's own step passes over it.
        // An empty value counts as missing, but one that starts with dashes is taken as it is:
        // "--script --headless" names a script called "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--prefs") {
            if (!value(o.prefsPath)) return std::nullopt;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return std::nullopt;
        } else if (a == "--font") {
            if (!value(o.font)) return std::nullopt;
        } else if (a == "--renderer") {
            if (!value(v)) return std::nullopt;
            if (v == "auto") {
                o.renderer = RendererChoice::Auto;
            } else if (v == "gpu") {
                o.renderer = RendererChoice::Gpu;
            } else if (v == "software") {
                o.renderer = RendererChoice::Software;
            } else {
                error = "--renderer takes auto, gpu or software";
                return std::nullopt;
            }
        } else if (a == "--lang") {
            if (!value(o.language)) return std::nullopt;
            for (char c : o.language) {
                if (!std::isalpha(static_cast<unsigned char>(c))) {
                    error = "--lang takes a language name such as German or Turkish";
                    return std::nullopt;
                }
            }
        } else if (a == "--server") {
            if (!value(v)) return std::nullopt;
            if (!ParseServer(v, o.serverHost, o.serverPort)) {
                error = "--server takes HOST:PORT with a port of 1 to 65535";
                return std::nullopt;
            }
        } else if (a == "--voice") {
            if (!value(v)) return std::nullopt;
            if (!ParseServer(v, o.voiceHost, o.voicePort)) {
                error = "--voice takes HOST:PORT with a port of 1 to 65535";
                return std::nullopt;
            }
        } else if (a == "--news") {
            if (!value(v)) return std::nullopt;
            if (!ParseServer(v, o.newsHost, o.newsPort)) {
                error = "--news takes HOST:PORT with a port of 1 to 65535";
                return std::nullopt;
            }
        } else if (a == "--records") {
            if (!value(v)) return std::nullopt;
            if (!ParseServer(v, o.recordsHost, o.recordsPort)) {
                error = "--records takes HOST:PORT with a port of 1 to 65535";
                return std::nullopt;
            }
        } else if (a == "--voice-tone") {
            if (!value(v)) return std::nullopt;
            char* end = nullptr;
            o.voiceToneHz = std::strtod(v.c_str(), &end);
            // The range is tested in negated form so that NaN, which strtod accepts, is refused
            // too: each comparison with it is false.
            if (end != v.c_str() + v.size() || !(o.voiceToneHz >= 20 && o.voiceToneHz <= 20000)) {
                error = "--voice-tone takes a pitch of 20 to 20000 Hz";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), o.seed);
            // The seed is unsigned, so a minus sign is refused, as is a number past 64 bits.
            if (ec != std::errc() || ptr != v.data() + v.size()) {
                error = "--seed takes a whole number";
                return std::nullopt;
            }
            o.seedGiven = true;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Checked after the loop so that the two options may come in either order. An accepted tone is
    // at least 20, so above 0 means it was given.
    if (o.voiceToneHz > 0 && !o.headless) {
        error = "--voice-tone needs --headless";
        return std::nullopt;
    }
    // Since empty values were refused above, an empty string here means that the option was not
    // given.
    if (o.language.empty()) o.language = SystemLanguageFromEnvironment();
    if (o.prefsPath.empty()) o.prefsPath = DefaultPrefsPath();
    return o;
}

std::string DefaultPrefsPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried next. With neither usable, the file
    // name alone is returned, which is relative to the working directory.
    if (xdg && *xdg == '/') return std::string(xdg) + "/quorvix/prefs.json";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/quorvix/prefs.json";
    return "quorvix-prefs.json";
}

}  // namespace app
