/*
 * Drives the client from a script: each line read is one command, carried out against the engine's
 * canvas and answered with one line of JSON. Run reads and answers, Execute parses the command and
 * acts, and Describe turns nodes into JSON. Engine time moves only in Frame, which the waiting
 * commands call in a loop and "show" and "key" call once; a "tap" or "type" runs no frame, so what
 * it sets off in later frames needs a waiting command after it. Taps set with "taps" are repeated
 * from within Frame, whichever command runs the frames.
 */
#include "app/HeadlessDriver.h"

#include <SDL_ttf.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>
#include <thread>
#include <utility>

#include "app/Renderer.h"
#include "app/StartUp.h"
#include "engine/Log.h"
#include "engine/ui/Widgets.h"

namespace app {
namespace {

using nlohmann::json;

// Splits off the first word of `rest` (separated by spaces); rest keeps the remainder.
std::string NextWord(std::string_view& rest) {
    size_t b = rest.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        rest = {};
        return "";
    }
    rest.remove_prefix(b);
    // Just one separator is dropped after the word, so "a  b" leaves " b". "untiltext" and
    // "screenshot", which take the remainder whole, therefore strip its start again.
    size_t e = rest.find_first_of(" \t");
    std::string word(rest.substr(0, e));
    rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 1);
    return word;
}

// Taking off '\r' lets scripts with Windows line ends work. Spaces at the end of a line go too, so
// a typed text that must end in one has to be quoted.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() &&
           (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The whole string must be the number: from_chars stops at the first character it cannot use, so
// "12x" parses but leaves p short of the end and is refused. A number too large for long long
// fails through ec.
bool ParseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool ParseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also accepts "inf" and "nan". NaN would pass the callers' range checks, since its
    // comparisons are false, and then be cast to a frame count.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

int Byte(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// The result means something only when `applies` comes back true; a kind without the flag gives
// false for both, which is not the same as a disabled control.
bool Interactable(const ui::Node& n, bool& applies) {
    applies = true;
    switch (n.kind()) {
        case ui::Kind::Button:
            return static_cast<const ui::Button&>(n).interactable;
        case ui::Kind::TextInput:
            return static_cast<const ui::TextInput&>(n).interactable;
        case ui::Kind::Dropdown:
            return static_cast<const ui::Dropdown&>(n).interactable;
        case ui::Kind::Toggle:
            return static_cast<const ui::Toggle&>(n).interactable;
        default:
            applies = false;
            return false;
    }
}

// The node's own text, or a text shown anywhere below it (a button's caption),
// holds `want`.
bool ShowsText(ui::Node& n, const std::string& want) {
    bool found = false;
    n.VisitActive([&](ui::Node& c) {
        // Keeps the first match: without this the next node visited would overwrite `found` with
        // its own result.
        if (found) return;
        std::string_view text;
        if (c.kind() == ui::Kind::Text) text = static_cast<const ui::Text&>(c).text;
        if (c.kind() == ui::Kind::TextInput) text = static_cast<const ui::TextInput&>(c).text();
        found = text.find(want) != std::string_view::npos;
    });
    return found;
}

constexpr long long kMaxFrames = 60LL * 60 * 60 * 24;  // a virtual day per command at most

}  // namespace

HeadlessDriver::HeadlessDriver(engine::Engine& engine, std::istream& in, std::ostream& out,
                               Fonts* fonts)
    : engine_(engine), in_(in), out_(out), fonts_(fonts) {}

HeadlessDriver::~HeadlessDriver() = default;

// The scroll lists are laid out after the engine's frame, so the standing tap and the commands
// that follow see nodes where this frame left them.
void HeadlessDriver::Frame() {
    engine_.RunFrame(kFrame);
    LayoutScrollLists(engine_.canvas());
    StandingTap();
}

void HeadlessDriver::StandingTap() {
    // The count goes on past the limit while no path can be used, so from then on each frame looks
    // again and a button is tapped in the first frame it is ready. A tap sets the count back to 0.
    if (taps_.empty() || ++tapWait_ < kTapEveryFrames) return;
    for (const std::string& path : taps_) {
        ui::Node* n = engine_.canvas().Find(path);
        if (n == nullptr || !n->ActiveInTree()) continue;
        bool applies = false;
        if (!Interactable(*n, applies) || !applies) continue;
        tapWait_ = 0;
        if (n->kind() == ui::Kind::Button) static_cast<ui::Button*>(n)->Click();
        if (n->kind() == ui::Kind::Toggle) static_cast<ui::Toggle*>(n)->Click();
        // One tap per round. The paths are tried in the order given, so an earlier one wins when
        // several are ready.
        return;
    }
}

// Reads the node and changes nothing. With `children` it goes down the whole tree, hidden nodes
// included; "active" is the node's own flag, while "activeInTree" also depends on those above it.
json HeadlessDriver::Describe(const ui::Node& n, bool children) {
    json j;
    j["path"] = n.Path();
    j["name"] = n.name();
    j["kind"] = ui::KindName(n.kind());
    j["active"] = n.active();
    j["activeInTree"] = n.ActiveInTree();
    switch (n.kind()) {
        case ui::Kind::Text:
            j["text"] = static_cast<const ui::Text&>(n).text;
            break;
        case ui::Kind::TextInput: {
            const auto& in = static_cast<const ui::TextInput&>(n);
            j["text"] = in.text();
            j["focused"] = in.focused;
            break;
        }
        case ui::Kind::Dropdown: {
            const auto& d = static_cast<const ui::Dropdown&>(n);
            j["text"] = d.CaptionText();
            j["value"] = d.value();
            json opts = json::array();
            for (const auto& o : d.options) opts.push_back(o.text);
            j["options"] = opts;
            break;
        }
        case ui::Kind::Toggle:
            j["isOn"] = static_cast<const ui::Toggle&>(n).isOn();
            break;
        case ui::Kind::ScrollList:
            j["scroll"] = static_cast<const ui::ScrollList&>(n).scroll;
            break;
        default:
            break;
    }
    bool applies = false;
    bool inter = Interactable(n, applies);
    // Left out for kinds without the flag, so a script can tell "disabled" from "not a control".
    if (applies) j["interactable"] = inter;
    if (const auto* img = dynamic_cast<const ui::Image*>(&n)) {
        j["sprite"] = img->sprite;
        j["fill"] = img->fillAmount;
    }
    // Colours go out as whole numbers from 0 to 255: 0.5 gives 127.5, which rounds to 128, and
    // values outside 0 to 1 are clamped first.
    j["color"] = {Byte(n.color.r), Byte(n.color.g), Byte(n.color.b), Byte(n.color.a)};
    j["position"] = {n.position.x, n.position.y};
    j["size"] = {n.size.x, n.size.y};
    j["scale"] = {n.scale.x, n.scale.y};
    j["rotation"] = n.rotation;
    if (children) {
        json kids = json::array();
        for (const auto& c : n.children()) kids.push_back(Describe(*c, true));
        j["children"] = std::move(kids);
    }
    return j;
}

// Returns the answer for one line, or null for a blank line or a comment, which Run does not
// print. Mistakes in a command come back as an Error answer; what a handler throws passes through
// to Run.
json HeadlessDriver::Execute(const std::string& rawLine) {
    std::string_view rest = TrimRight(rawLine);
    size_t b = rest.find_first_not_of(" \t");
    if (b == std::string_view::npos || rest[b] == '#') return nullptr;
    const json ok = {{"ok", true}};
    std::string cmd = NextWord(rest);

    // Looks up the node a command names; sets `err` when it cannot be used.
    auto target = [&](const std::string& path, json& err) -> ui::Node* {
        if (path.empty()) {
            err = Error(cmd + ": missing path");
            return nullptr;
        }
        // Checks only that the node exists, not that it is active, since "show" and "get" must
        // work on hidden nodes. Commands that act as a player would also ask `usable`.
        ui::Node* n = engine_.canvas().Find(path);
        if (!n) {
            err = Error("no node at " + path);
            return nullptr;
        }
        return n;
    };
    auto usable = [&](ui::Node& n, const std::string& path, json& err) {
        if (!n.ActiveInTree()) {
            err = Error(path + " is not active");
            return false;
        }
        bool applies = false;
        // A kind without an interactable flag passes here; "tap" turns such nodes down by kind
        // afterwards.
        if (!Interactable(n, applies) && applies) {
            err = Error(path + " is not interactable");
            return false;
        }
        return true;
    };

    if (cmd == "pace") {
        // Frames at real time for a while: what two clients of one live
        // voice server need to talk and listen to each other.
        double seconds = 0;
        if (!ParseSeconds(NextWord(rest), seconds) || seconds < 0 || seconds * 60 > kMaxFrames)
            return Error("pace: expected seconds");
        // Rounds up to whole frames. The small subtraction absorbs floating-point error: a
        // quotient of 30.0000000001 would otherwise round up to 31 frames instead of 30.
        const long long frames = static_cast<long long>(std::ceil(seconds / kFrame - 1e-6));
        auto next = std::chrono::steady_clock::now();
        for (long long i = 0; i < frames; ++i) {
            if (realTimePacing) {
                // The deadline advances from the start time, not from now, so after a slow frame
                // the next ones run without sleeping until they have caught up, and the total
                // stays near the seconds asked for.
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            Frame();
        }
        return ok;
    }
    if (cmd == "frames" || cmd == "wait") {
        std::string arg = NextWord(rest);
        long long frames = 0;
        if (cmd == "frames") {
            if (!ParseInt(arg, frames) || frames < 0 || frames > kMaxFrames)
                return Error("frames: expected a count");
        } else {
            double seconds = 0;
            if (!ParseSeconds(arg, seconds) || seconds < 0 || seconds * 60 > kMaxFrames) {
                return Error("wait: expected seconds");
            }
            // Frames until at least `seconds` of frame time have passed.
            frames = static_cast<long long>(std::ceil(seconds / kFrame - 1e-6));
        }
        // No sleeping here: the frames run as fast as they can be computed, unlike in "pace".
        for (long long i = 0; i < frames; ++i) Frame();
        return ok;
    }
    if (cmd == "until" || cmd == "untiltext" || cmd == "waittext") {
        // Frames until the node is active in the tree (and, for untiltext,
        // shows the text). A script playing against a live server needs this:
        // the server answers in real time, so each frame is paced to real
        // time when pacing is on.
        std::string path = NextWord(rest);
        std::string arg = NextWord(rest);
        double limit = 30;
        if (path.empty()) return Error(cmd + ": expected a path");
        std::string want;
        const bool withText = cmd != "until";
        // waittext is for local play: nothing outside the client to wait
        // for, so the virtual clock runs as fast as frames do.
        const bool paced = realTimePacing && cmd != "waittext";
        if (withText) {
            // The seconds come first there, since the text is the rest of the line.
            want = std::string(rest);
            size_t wb = want.find_first_not_of(" \t");
            want = wb == std::string::npos ? "" : want.substr(wb);
            if (arg.empty() || want.empty()) return Error(cmd + ": expected seconds and a text");
        }
        if (!arg.empty() && (!ParseSeconds(arg, limit) || limit < 0 || limit * 60 > kMaxFrames)) {
            return Error(cmd + ": expected seconds");
        }
        const long long frames = static_cast<long long>(std::ceil(limit / kFrame - 1e-6));
        // Looks the node up by path each time, because it may be created, replaced or removed
        // between frames and a kept pointer could dangle.
        auto shown = [&] {
            ui::Node* n = engine_.canvas().Find(path);
            if (n == nullptr || !n->ActiveInTree()) return false;
            return want.empty() || ShowsText(*n, want);
        };
        auto last = std::chrono::steady_clock::now();
        // The check comes before the first frame, so a node already on show costs no frame, and a
        // limit of 0 merely tests the present state.
        for (long long i = 0; !shown(); ++i) {
            if (i >= frames) {
                return Error(cmd + ": " + path + (want.empty() ? "" : " with '" + want + "'") +
                             " not shown within " + arg + " s");
            }
            if (paced) {
                const auto next = last + std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
                // Measured anew after each sleep, unlike in "pace": a slow frame pushes the later
                // ones back instead of being followed by a burst, so the server gets its real time
                // between frames.
                last = std::chrono::steady_clock::now();
            }
            Frame();
        }
        return ok;
    }
    if (cmd == "taps") {
        // The paths may name nodes that do not exist yet: a seat's button
        // is built when the seat is dealt.
        taps_.clear();
        tapWait_ = 0;
        for (std::string path = NextWord(rest); !path.empty(); path = NextWord(rest))
            taps_.push_back(std::move(path));
        return ok;
    }
    if (cmd == "show") {
        // Opens a node (a pop-up nothing reachable opens in a script) for a
        // picture; one frame lets it lay itself out.
        std::string path = NextWord(rest);
        json err;
        ui::Node* n = target(path, err);
        if (!n) return err;
        // Sets only this node's own flag; under an inactive parent it stays out of sight.
        n->SetActive(true);
        Frame();
        return ok;
    }
    if (cmd == "tap") {
        std::string path = NextWord(rest);
        json err;
        ui::Node* n = target(path, err);
        if (!n) return err;
        if (!usable(*n, path, err)) return err;
        switch (n->kind()) {
            case ui::Kind::Button:
                static_cast<ui::Button*>(n)->Click();
                return ok;
            case ui::Kind::Toggle:
                static_cast<ui::Toggle*>(n)->Click();
                return ok;
            case ui::Kind::TextInput:
                // A text input takes focus as it would from a finger; its text is then set with
                // "type".
                static_cast<ui::TextInput*>(n)->SetFocus(true);
                return ok;
            default:
                return Error(path + " is a " + ui::KindName(n->kind()) + ", not something to tap");
        }
    }
    if (cmd == "type" || cmd == "submit") {
        std::string path = NextWord(rest);
        json err;
        ui::Node* n = target(path, err);
        if (!n) return err;
        auto* in = dynamic_cast<ui::TextInput*>(n);
        if (!in) return Error(path + " is not a text input");
        if (!usable(*n, path, err)) return err;
        if (cmd == "submit") {
            in->Submit();
            return ok;
        }
        // The rest of the line as typed; a JSON string when it needs quoting
        // (leading spaces, an empty text).
        std::string text(rest);
        // With quotes the text goes through the JSON parser: "" clears the input and escapes such
        // as \n work. A text that itself begins with a quotation mark must therefore be written as
        // a JSON string.
        if (!text.empty() && text.front() == '"') {
            try {
                text = json::parse(text).get<std::string>();
            } catch (const std::exception&) {
                return Error("type: bad quoted text");
            }
        }
        in->SetText(text);
        return ok;
    }
    if (cmd == "select") {
        std::string path = NextWord(rest);
        std::string arg = NextWord(rest);
        json err;
        ui::Node* n = target(path, err);
        if (!n) return err;
        auto* d = dynamic_cast<ui::Dropdown*>(n);
        if (!d) return Error(path + " is not a drop-down");
        if (!usable(*n, path, err)) return err;
        long long idx = 0;
        // The index counts from 0 and is checked as long long before the cast to int, so a huge
        // number cannot wrap into range. A drop-down without options refuses every index.
        if (!ParseInt(arg, idx) || idx < 0 || idx >= static_cast<long long>(d->options.size())) {
            return Error("select: option out of range");
        }
        d->SetValue(static_cast<int>(idx));
        return ok;
    }
    if (cmd == "key") {
        std::string key = NextWord(rest);
        if (key != "back") return Error("key: only 'back' is known");
        engine_.PressBack();
        // One frame follows, so the next command sees the canvas after the back key was handled.
        Frame();
        return ok;
    }
    if (cmd == "get") {
        std::string path = NextWord(rest);
        json err;
        ui::Node* n = target(path, err);
        if (!n) return err;
        return Describe(*n, false);
    }
    if (cmd == "dump") {
        std::string path = NextWord(rest);
        ui::Node* n = &engine_.canvas();
        if (!path.empty()) {
            n = engine_.canvas().Find(path);
            if (!n) return Error("no node at " + path);
        }
        return Describe(*n, true);
    }
    if (cmd == "pref") {
        std::string key = NextWord(rest);
        if (key.empty()) return Error("pref: missing key");
        // A key that is not stored is answered with a null value, not an error. A stored one keeps
        // its own type, since the visit below assigns whichever alternative the variant holds.
        json j = {{"key", key}, {"value", nullptr}};
        const auto& all = engine_.prefs().All();
        if (auto it = all.find(key); it != all.end()) {
            std::visit([&](const auto& v) { j["value"] = v; }, it->second);
        }
        return j;
    }
    if (cmd == "heard") {
        if (!heard) return Error("heard: this client has no voice server back end");
        return heard();
    }
    if (cmd == "played") {
        auto* rec = dynamic_cast<engine::RecordingAudio*>(&engine_.audio());
        if (!rec) return Error("played: this client has no recorder");
        return {{"played", rec->TakePlayed()}};
    }
    if (cmd == "screenshot") {
        // The rest of the line is the file name, so it may contain spaces.
        std::string file(rest);
        size_t fb = file.find_first_not_of(" \t");
        file = fb == std::string::npos ? "" : file.substr(fb);
        if (file.empty()) return Error("screenshot: missing file");
        if (!fonts_)
            return Error(
                "screenshot: no font available (install fonts-dejavu-core or pass --font)");
        // Fonts needs SDL_ttf running before it opens a face, so this comes ahead of the first
        // Render. It waits until a picture is asked for; scripts without one never start it.
        if (!TTF_WasInit() && TTF_Init() != 0)
            return Error(std::string("screenshot: ") + TTF_GetError());
        // Made once and used again for later pictures. No frame is run, so the picture shows the
        // canvas as the last command left it.
        if (!offscreen_) offscreen_ = std::make_unique<Offscreen>(engine_.resources(), fonts_);
        if (!offscreen_->ok()) return Error("screenshot: no software renderer");
        offscreen_->Render(engine_.canvas(), engine_.clock().Time());
        std::string error;
        if (!offscreen_->SavePng(file, error)) return Error("screenshot: " + error);
        return ok;
    }
    if (cmd == "quit") {
        // Only sets the flag: Run still writes this answer and then leaves its loop.
        quit_ = true;
        return ok;
    }
    return Error("unknown command: " + cmd);
}

void HeadlessDriver::Run() {
    std::string line;
    // The exit button quits the headless client as it closes the window.
    while (!quit_ && !engine_.platform().QuitRequested() && std::getline(in_, line)) {
        json answer;
        try {
            answer = Execute(line);
        } catch (const std::exception& e) {
            // Whatever the client throws from a handler, the script goes on.
            answer = Error(std::string("exception: ") + e.what());
        }
        if (answer.is_null()) continue;
        // An indent of -1 keeps the answer on one line, which is how a reader tells answers apart.
        // Invalid UTF-8 is replaced rather than thrown on, as this call is outside the try block.
        out_ << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        // Flushed each time, so a program on the other end of a pipe gets the answer before it
        // sends its next command.
        out_.flush();
        if (!answered_) {
            answered_ = true;
            engine::Log("first answer {:.0f} ms after the process started",
                        MillisSinceProcessStart());
        }
    }
}

}  // namespace app
