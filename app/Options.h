#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// --renderer: how the window draws. Auto draws in software on a machine with
// no graphics device (no render node, or Mesa told to rasterise in software),
// where OpenGL would be the same work done by a far bigger library, and
// accelerated everywhere else.
enum class RendererChoice { Auto, Gpu, Software };

// The command line of build/quorvix.
struct Options {
    bool headless = false;
    // --script FILE: driver commands instead of standard input; given to the
    // window, they run before the window's own loop takes over.
    std::string script;
    std::string prefsPath;   // --prefs FILE
    std::string serverHost;  // --server HOST:PORT; empty: the built-in lobby address
    int serverPort = 0;
    std::string voiceHost;  // --voice HOST:PORT; empty: the voice address of the settings
    int voicePort = 0;
    std::string newsHost;  // --news HOST:PORT: the news service; empty: the settings' address
    int newsPort = 0;
    std::string recordsHost;  // --records HOST:PORT: one's online match records; empty: none
    int recordsPort = 0;
    // --voice-tone HZ (headless only): the microphone hears a steady tone of
    // this pitch, so another client can check what reached it. 0: none.
    double voiceToneHz = 0;
    std::string contentDir;  // --content DIR; empty: the shipped content
    std::string language;    // --lang NAME; English name of the system language
    uint64_t seed = 1;
    bool seedGiven = false;
    std::string font;  // --font FILE
    RendererChoice renderer = RendererChoice::Auto;
    bool help = false;
};

// Parses argv (without the program name). On a bad option returns none and
// says why in `error`.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* UsageText();

// Where the stored preferences live by default:
// $XDG_DATA_HOME/quorvix/prefs.json, else ~/.local/share/quorvix/prefs.json.
std::string DefaultPrefsPath();

}  // namespace app
