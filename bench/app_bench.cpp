// Rendering cost of a busy match frame with the software renderer: ten
// occupied seats (frame, mask, name, role icon, vote marks), the chat log
// full of rich-text lines, the central message and countdown, and tweens
// running. Measured against the 16.7 ms of a 60 Hz frame.
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Fonts.h"
#include "app/Renderer.h"
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"
#include "match/ChatLog.h"
#include "ui/Theme.h"

namespace {

struct BusyMatch {
    engine::Engine engine;
    std::unique_ptr<app::Fonts> fonts;
    // Members are destroyed in reverse order, so the renderer goes before the fonts it was given
    // by raw pointer and before the engine whose resources it was built on. Keep it last.
    std::unique_ptr<app::Offscreen> off;

    // `history` > 0: the chat is the match screen's, one text of that many
    // lines in a list the size of its view (as the match builds it), in
    // place of a list of one row a line.
    explicit BusyMatch(int history = 0) {
        std::string err;
        auto files = app::FindFonts("", err);
        if (!files) return;
        if (!TTF_WasInit()) TTF_Init();
        fonts = std::make_unique<app::Fonts>(*files);

        auto& panel = engine.canvas().Add<ui::Node>("gamePanel");
        panel.stretch = true;
        auto& bg = panel.Add<ui::Image>("background", "backgrounds/2");
        bg.stretch = true;
        auto& players = panel.Add<ui::Node>("players");
        players.stretch = true;
        for (int i = 0; i < 10; ++i) {
            auto& seat = players.Add<ui::Node>(std::to_string(i));
            seat.size = {200, 260};
            seat.anchor = {i < 5 ? 0.1f : 0.9f, 0.85f - 0.12f * static_cast<float>(i % 5)};
            auto& frame = seat.Add<ui::Image>("frame", "frames/" + std::to_string(i));
            frame.size = {180, 180};
            auto& mask = seat.Add<ui::Image>("mask", "masks/" + std::to_string(i + 1));
            mask.size = {150, 150};
            mask.preserveAspect = true;
            auto& name = seat.Add<ui::Text>(
                "txtName", "<color=#FF073AFF>Player" + std::to_string(i) + "</color>", 30);
            name.size = {200, 40};
            name.position = {0, -110};
            auto& role =
                seat.Add<ui::Text>("role", "<sprite name=\"HEALER\"> <size=24>lv 12</size>", 30);
            role.size = {200, 40};
            role.position = {0, 110};
            auto& vote = seat.Add<ui::Image>("vote", "voteMarks/" + std::to_string(i % 3));
            vote.size = {60, 60};
            vote.position = {80, 80};
            auto& btn = seat.Add<ui::Button>("btnAction0");
            btn.size = {140, 50};
            btn.position = {0, -150};
            btn.color = ui::Color::FromBytes(60, 60, 90);
            btn.Add<ui::Text>("label", "Vote", 28).size = {140, 50};
            // Tweens as the match runs them: pulsing seats and a rotating marker.
            engine.tweens().Scale(seat, {1.05f, 1.05f}, 0.8)->SetLoops(-1, engine::LoopType::Yoyo);
            engine.tweens().Rotate(vote, 360, 2.0)->SetLoops(-1);
        }
        if (history > 0) {
            MatchChat(panel, history);
        } else {
            auto& chat = panel.Add<ui::ScrollList>("chatPanel");
            chat.size = {1000, 500};
            chat.anchor = {0.5f, 0.18f};
            chat.cellSize = {1000, 48};
            chat.spacing = 2;
            chat.color = ui::Color::FromBytes(0, 0, 0, 200);
            for (int i = 0; i < 40; ++i) {
                auto& line = chat.content().Add<ui::Text>(
                    std::to_string(i),
                    "<color=#00CDFFFF>Player" + std::to_string(i % 10) +
                        " </color>: <noparse>message number " + std::to_string(i) +
                        " <b>as typed</b></noparse>",
                    30);
                line.halign = ui::HAlign::Left;
            }
            chat.scroll = 1e6f;  // the newest lines in view
        }
        auto& centre = panel.Add<ui::Text>(
            "txtCenterMessage", "<b>NIGHT FALLS</b><br><size=40>The Ghost chooses</size>", 72);
        centre.size = {1000, 220};
        centre.anchor = {0.5f, 0.55f};
        auto& countdown = panel.Add<ui::Text>("txtCountdown", "42", 90);
        countdown.size = {200, 120};
        countdown.anchor = {0.5f, 0.45f};
        engine.tweens().Alpha(centre, 0.3f, 1.0)->SetLoops(-1, engine::LoopType::Yoyo);
        auto& timer = panel.Add<ui::Image>("timerBar");
        timer.size = {1000, 20};
        timer.anchor = {0.5f, 0.4f};
        timer.fillMethod = ui::FillMethod::Horizontal;
        engine.tweens().Fill(timer, 0, 60);

        off = std::make_unique<app::Offscreen>(engine.resources(), fonts.get());
        for (int i = 0; i < 3; ++i) Frame();  // warm the caches
    }

    // The chat as the match screen lays it out: a list of one cell the size
    // of its view, holding one bottom-aligned text with every line the chat
    // keeps, each the rich text of a chat line (senders, notices, phases).
    static void MatchChat(ui::Node& panel, int history) {
        auto& chat = panel.Add<ui::ScrollList>("chatScroll");
        chat.size = {800, 290};
        chat.anchor = {0.5f, 0.18f};
        chat.cellSize = {790, 290};
        chat.color = ui::Color::FromBytes(match::ChatLog::kPanel[0], match::ChatLog::kPanel[1],
                                          match::ChatLog::kPanel[2]);
        auto& log = chat.content().Add<ui::Text>("testBottomPanel", "", ui::theme().font.chat);
        log.color = ui::theme().color.textOnDark;
        log.halign = ui::HAlign::Left;
        log.valign = ui::VAlign::Bottom;
        for (int i = 0; i < history; ++i) {
            match::ChatLine line;
            if (i % 25 == 0) {
                line = {match::ChatLine::Kind::Phase, "", match::ChatLog::kPhaseInk,
                        "Day " + std::to_string(i / 25 + 1)};
            } else if (i % 7 == 0) {
                line = {match::ChatLine::Kind::Notice, "", "",
                        "Player" + std::to_string(i % 10) + " voted"};
            } else {
                line = {match::ChatLine::Kind::Said, "Player" + std::to_string(i % 10),
                        match::ChatLog::ReadableOnPanel("#00CDFFFF"),
                        "message number " + std::to_string(i) + " <b>as typed</b>"};
            }
            log.text += "\n" + line.Rich();
        }
        chat.LayoutRows();
        chat.ScrollBy(chat.ContentLength());
    }

    void Frame() {
        // The step is fixed at 1/60 s however long the drawing takes, so the animations advance
        // equally per iteration on a fast or a slow machine.
        engine.RunFrame(1.0 / 60);
        off->Render(engine.canvas(), engine.clock().Time());
    }
};

void BM_BusyMatchFrameSoftware(benchmark::State& state) {
    BusyMatch m;
    // The null test must come first, since off is only created once fonts were found.
    if (!m.off || !m.off->ok()) {
        state.SkipWithError("no font or software renderer");
        return;
    }
    for (auto _ : state) m.Frame();
    state.counters["budget_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_BusyMatchFrameSoftware)->Unit(benchmark::kMillisecond);

// The same table with the match's own chat holding a long history (more
// lines than the log keeps, its worst case).
void BM_BusyMatchFrameSoftwareLongChat(benchmark::State& state) {
    BusyMatch m(500);
    if (!m.off || !m.off->ok()) {
        state.SkipWithError("no font or software renderer");
        return;
    }
    for (auto _ : state) m.Frame();
    state.counters["budget_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_BusyMatchFrameSoftwareLongChat)->Unit(benchmark::kMillisecond);

// The match screen's chat as it draws it: one text of every kept line (the
// log keeps 300; 5,000 is the unbounded log that took most of a second),
// unchanged from frame to frame, as between two chat lines.
void BM_FullChatLogFrameSoftware(benchmark::State& state) {
    engine::Engine engine;
    std::string err;
    auto files = app::FindFonts("", err);
    if (!files) {
        state.SkipWithError("no font");
        return;
    }
    if (!TTF_WasInit()) TTF_Init();
    app::Fonts fonts(*files);
    auto& chat = engine.canvas().Add<ui::ScrollList>("chatPanel");
    chat.size = {826, 600};
    chat.anchor = {0.5f, 0.2f};
    // The cell is as large as the list itself, because the whole log is one child rather than a
    // row per line.
    chat.cellSize = {826, 600};
    auto& log = chat.content().Add<ui::Text>("testBottomPanel", "", 30);
    log.halign = ui::HAlign::Left;
    log.valign = ui::VAlign::Bottom;
    // The text is complete before the first frame and is not touched again, so the timed loop
    // measures drawing and not the appending.
    for (int64_t i = 0; i < state.range(0); ++i)
        log.text += "\n<color=#00CDFFFF>Player" + std::to_string(i % 10) +
                    "</color>: <noparse>message number " + std::to_string(i) + "</noparse>";
    app::Offscreen off(engine.resources(), &fonts);
    if (!off.ok()) {
        state.SkipWithError("no software renderer");
        return;
    }
    // No frames are run beforehand here, so the cost of the first layout falls inside the timing
    // and is spread over the iterations.
    for (auto _ : state) {
        engine.RunFrame(1.0 / 60);
        off.Render(engine.canvas(), engine.clock().Time());
    }
    // This is a total for the run, not a figure per frame. As the text never changes, a count that
    // grows with the iterations means that layouts are being made again.
    state.counters["layouts"] = static_cast<double>(off.LayoutsMade());
    state.counters["budget_ms"] = 1000.0 / 60;
}
BENCHMARK(BM_FullChatLogFrameSoftware)->Arg(300)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
