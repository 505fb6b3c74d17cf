// Arbitrary bytes as the headless driver's commands, one a line, run on the
// shared headless client (see ClientHarness.h): taps, typing, drop-downs,
// queries of any path, the back key. Every line gets exactly one JSON answer
// (none for a comment) and nothing may crash or hang. Waiting is kept short
// (at most ten frames a command, thirty an input, of 24 lines) so an input costs
// milliseconds, not the minutes a script may ask for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "ClientHarness.h"
#include "app/HeadlessDriver.h"

namespace {

// Frames an input may run in all: the waits of its lines share them, so an
// input of many waits costs what one of few does.
constexpr int kFrameBudget = 30;
// Lines an input may run: a long input of queries costs as much as its waits.
constexpr std::size_t kMaxLines = 24;

std::string Seconds(int frames) {
    return std::to_string(frames / 60.0);
}

// The first word of `rest`, split off as the driver splits its lines: on
// spaces and tabs only. Splitting any other way would let a line whose path
// is, say, a vertical tab look like a bare "until" here while the driver
// waits its full default time for that path.
std::string Word(std::string_view& rest) {
    const std::size_t b = rest.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        rest = {};
        return "";
    }
    rest.remove_prefix(b);
    const std::size_t e = rest.find_first_of(" \t");
    std::string word(rest.substr(0, e));
    rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 1);
    return word;
}

// The waits of a line cut short, out of what is left of the input's frames
// (every command that runs frames until something shows or a time is up); a
// dump of the whole canvas (more than a thousand nodes) cut to the main
// menu's subtree; every other command as given. A line without its arguments
// keeps them missing, so the driver's own answer to that still runs.
std::string Bounded(const std::string& line, int& budget) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    const std::string cmd = Word(rest);
    const std::string first = Word(rest);
    const std::string_view afterFirst = rest;
    const std::string second = Word(rest);
    const auto take = [&budget](int wanted) {
        const int n = std::max(0, std::min(wanted, budget));
        budget -= n;
        return n;
    };
    if (cmd == "frames") {
        const int n = std::atoi(first.c_str());
        // A negative count is the driver's own error to give.
        return n < 0 ? line : "frames " + std::to_string(take(n % 11));
    }
    if (cmd == "wait" || cmd == "pace") return cmd + " " + Seconds(take(9));
    if (cmd == "until" && !first.empty()) return "until " + first + " " + Seconds(take(9));
    if ((cmd == "untiltext" || cmd == "waittext") && !second.empty()) {
        // The text is the rest of the line after the seconds.
        std::string_view text = afterFirst;
        text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
        text.remove_prefix(std::min(text.find_first_of(" \t"), text.size()));
        return cmd + " " + first + " " + Seconds(take(9)) + std::string(text);
    }
    if (cmd == "dump" && first.empty()) return "dump mainPanel";
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& client = fuzzclient::Client::Shared();
    client.Reset();
    std::istringstream none;
    std::ostringstream answers;
    app::HeadlessDriver driver(client.engine(), none, answers);
    driver.realTimePacing = false;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    int budget = kFrameBudget;
    for (std::size_t count = 0; at < in.size() && count < kMaxLines; ++count) {
        const std::size_t end = std::min(in.find('\n', at), in.size());
        const auto answer = driver.Execute(Bounded(std::string(in.substr(at, end - at)), budget));
        if (!answer.is_null() && !answer.is_object()) std::abort();
        at = end + 1;
        if (driver.QuitRequested()) break;
    }
    client.Settle();
    return 0;
}
