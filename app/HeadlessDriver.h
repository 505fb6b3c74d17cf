#pragma once
#include <functional>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace app {

class Fonts;
class Offscreen;

// Drives a client without a window, on the virtual clock: one command per
// line in, one JSON line per command out (see DESIGN.md, app/). Errors are
// answered with {"error": ...} and the driver goes on; end of input is quit.
// Lines that are empty or start with '#' are comments and get no answer.
class HeadlessDriver {
  public:
    static constexpr double kFrame = 1.0 / 60.0;

    // `fonts` is needed only by `screenshot`; without it that command fails.
    HeadlessDriver(engine::Engine& engine, std::istream& in, std::ostream& out,
                   Fonts* fonts = nullptr);
    ~HeadlessDriver();

    // Reads and runs commands until quit, the platform's Quit (the exit
    // button) or end of input.
    void Run();
    // Runs one command line; the answer (null for a comment line); `quit`
    // becomes true after the quit command.
    nlohmann::json Execute(const std::string& line);
    bool QuitRequested() const { return quit_; }

    // One frame of 1/60 s, then the scroll lists are laid out, then the
    // standing taps (`taps`) get their turn.
    void Frame();

    // How often the standing taps press: slow enough for what a press opens
    // to lay itself out first.
    static constexpr int kTapEveryFrames = 30;

    // `until` paces its frames to real time (a live server answers in real
    // time); tests turn it off.
    bool realTimePacing = true;

    // The `heard` answer: what each remote voice speaker sent this client
    // (unset: the client has no voice back end that keeps it).
    std::function<nlohmann::json()> heard;

    // The JSON form of a node (the `get` answer); with children for `dump`.
    static nlohmann::json Describe(const ui::Node& n, bool children);

  private:
    nlohmann::json Error(const std::string& message) const { return {{"error", message}}; }

    engine::Engine& engine_;
    std::istream& in_;
    std::ostream& out_;
    Fonts* fonts_;
    std::unique_ptr<Offscreen> offscreen_;
    bool quit_ = false;
    bool answered_ = false;
    // `taps PATH...`: while frames run, the first of these that can be
    // pressed is pressed every kTapEveryFrames frames, so a script plays a
    // match through without knowing its turns in advance.
    std::vector<std::string> taps_;
    int tapWait_ = 0;
    void StandingTap();
};

}  // namespace app
