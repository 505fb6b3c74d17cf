/*
 * Plays kept matches back on the match screen's own table, with a bar of controls and the chat of
 * the time. Watch reruns a record through the rules into frames, seats its players and ties each
 * chat line to a frame; after that Update and the step buttons move the player and Draw paints the
 * frame it stands on. Draw sets the table from the whole state after the step, not from a
 * difference, so stepping back works like stepping forward. A null player_ means no replay is
 * running. The update hook and the delayed announcements are registered under `this`, so they can
 * be cancelled together.
 */
#include "local/LocalReplay.h"

#include <algorithm>
#include <cstdint>

#include "engine/Log.h"
#include "local/GamePanelTable.h"
#include "local/LocalGame.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "services/LanguageLabel.h"
#include "ui/Factories.h"

using rules::EventKind;

namespace {

// "2027-01-02 19:40" of seconds since the epoch (already in local time).
std::string DateText(int64_t secs) {
    // Rounds down for times before 1970 too, so that rest stays within 0 to 86399: -1 gives day -1
    // and rest 86399, which is 23:59.
    int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
    const int64_t rest = secs - days * 86400;
    // Civil date from a day count (days since 1970-01-01), proleptic Gregorian.
    days += 719468;
    // The shift makes day 0 the first of March of year 0, so a leap day falls at the end of its
    // counted year. 1970-01-01 is day 719468: era 4, doe 135080, yoe 369, doy 306.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Months count from March as 0, so 10 and 11 are January and February of the next calendar
    // year. For doy 306, mp is 10, d is 1 and m is 1, and the year becomes 369 + 1600 + 1 = 1970.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", y, m, d, rest / 3600, rest % 3600 / 60);
}

}  // namespace

// The match screen must exist and be a GamePanel before this runs, which LocalPlay checks first; a
// screen of another type would make the reference cast throw.
LocalReplay::LocalReplay(match::MatchHost& host, GamePanelTable& table, LocalGame& game,
                         replay::Shelf& shelf)
    : host_(host),
      table_(table),
      panel_(dynamic_cast<GamePanel&>(*host.ScreenOf(match::Screen::Match))),
      game_(game),
      shelf_(shelf),
      online_(host.engine().http(), shelf) {
    // Under the table, where the local bar's start button stands (hidden
    // while a replay plays).
    ui::Node& bar = panel_.BottomFrameLocal != nullptr ? *panel_.BottomFrameLocal : panel_;
    auto& lang = host_.language();
    replayBar = &bar.Add<ui::Node>("replayBar");
    replayBar->anchor = {0.5f, 0};
    replayBar->position = {0, 160};
    btnReplayBack =
        &ui::MakeButton(*replayBar, "btnReplayBack", lang, "IDS_REPLAYBACK", {-345, 0}, {220, 120});
    btnReplayPause = &ui::MakeButton(*replayBar, "btnReplayPause", lang, "IDS_REPLAYPAUSE",
                                     {-115, 0}, {220, 120});
    btnReplayForward = &ui::MakeButton(*replayBar, "btnReplayForward", lang, "IDS_REPLAYFORWARD",
                                       {115, 0}, {220, 120});
    btnReplaySpeed = &ui::MakeTextButton(*replayBar, "btnReplaySpeed", "x1", {345, 0}, {220, 120});
    auto& plate = ui::MakePanel(*replayBar, "replayPlate", {900, 80});
    plate.position = {0, -120};
    replayLine = &ui::MakeText(plate, "replayLine", ui::theme().font.small, {880, 70});
    replayLine->wrap = false;
    // Between the table's lowest seats and the controls.
    replayChat = &replayBar->Add<ui::ScrollList>("replayChat");
    replayChat->size = {1000, 210};
    replayChat->position = {0, 178};
    replayChat->cellSize = {980, 210};
    replayChat->color = ui::Color::FromBytes(match::ChatLog::kPanel[0], match::ChatLog::kPanel[1],
                                             match::ChatLog::kPanel[2]);
    replayChatLog =
        &replayChat->content().Add<ui::Text>("replayChatLog", "", ui::theme().font.chat);
    replayChatLog->color = ui::theme().color.textOnDark;
    replayChatLog->halign = ui::HAlign::Left;
    replayChatLog->valign = ui::VAlign::Bottom;
    replayChat->SetActive(false);
    btnReplayBack->AddListener([this] { StepBack(); });
    btnReplayPause->AddListener([this] { TogglePause(); });
    btnReplayForward->AddListener([this] { StepForward(); });
    btnReplaySpeed->AddListener([this] { NextSpeed(); });
    replayBar->SetActive(false);
    btnWatchReplay =
        &ui::MakeButton(bar, "btnWatchReplay", lang, "IDS_REPLAYWATCH", {0, 160}, {460, 130});
    btnWatchReplay->anchor = {0.5f, 0};
    btnWatchReplay->AddListener([this] {
        // Watch takes its name by reference and resets the game, whose recorded callback leads to
        // Offer and so to offered_. The copy keeps the name whole until Watch is done with it.
        const std::string name = offered_;
        Watch(name);
    });
    btnWatchReplay->SetActive(false);
    host_.AttachClickSound(bar);
    host_.engine().AddUpdate(this, [this](double dt) { Update(dt); });
}

LocalReplay::~LocalReplay() {
    // The update hook and the scheduled announcements capture `this`, so both must be gone before
    // the members are.
    host_.engine().RemoveHooks(this);
    host_.engine().routines().CancelOwner(this);
}

std::vector<LocalReplay::Row> LocalReplay::Rows() const {
    std::vector<Row> rows;
    // DateText knows no time zones, so the offset is added to the record's time in seconds: 120
    // minutes become 7200.
    const int offset = host_.engine().clock().localOffsetMinutes * 60;
    for (const std::string& name : shelf_.List()) {
        const std::optional<replay::Record> r = shelf_.Load(name);
        // A record that does not load gets no row, so there may be fewer rows than names on the
        // shelf.
        if (!r) continue;
        rows.push_back({name, host_.GetText(r->online ? "IDS_REPLAYROWONLINE" : "IDS_REPLAYROW",
                                            {DateText(r->playedAt + offset),
                                             std::to_string(r->nicks.size())})});
    }
    return rows;
}

void LocalReplay::FetchOnline(const std::string& address, const std::string& account,
                              const std::string& hash) {
    // The callback captures nothing, so it touches no member of this object whenever it is called.
    online_.Fetch(address, account, hash, [](int added) {
        if (added > 0) engine::Log("replay: {} online records put on the shelf", added);
    });
}

// The record is loaded and rerun before anything is touched, so a refused one leaves the table,
// and a replay already running, as they were.
bool LocalReplay::Watch(const std::string& name) {
    std::optional<replay::Record> record = shelf_.Load(name);
    std::optional<std::vector<replay::Frame>> frames;
    if (record) frames = replay::Rerun(*record);
    if (!frames) {
        host_.ShowNotice(host_.GetText("IDS_REPLAYREFUSED"));
        return false;
    }
    // The match screen as local play opens it, without the lobby behind it.
    if (host_.CurrentScreen() != host_.ScreenOf(match::Screen::Match))
        game_.StartLocalGame();
    else
        game_.PrepareRoomOffline();
    table_.ShowStartButton(false);
    btnWatchReplay->SetActive(false);
    // The list of masks may be shorter than that of names; a seat beyond its end gets mask 0.
    for (size_t i = 0; i < record->nicks.size(); ++i)
        table_.SeatPlayer(static_cast<int>(i), record->nicks[i],
                          i < record->masks.size() ? record->masks[i] : 0);
    for (int s = 0; s < rules::kMaxSeats; ++s) table_.ShowAddButton(s, false);
    table_.ChangeAllFlagColors();
    player_ = std::make_unique<replay::Player>(std::move(*frames));
    phases_ = 0;
    // A phase is a run of steps with the same tour: tours 1, 1, 2, 3, 3 make three phases. DrawBar
    // counts in the same way and must keep doing so, or its number and this total would disagree.
    for (size_t i = 0; i < player_->Frames().size(); ++i)
        if (i == 0 || player_->Frames()[i].step.tour != player_->Frames()[i - 1].step.tour)
            ++phases_;
    // The record's times are of the match's clock and its steps carry none:
    // a line goes with the first step that starts at or after it, on the
    // replay's own clock at x1.
    nicks_ = record->nicks;
    chat_ = std::move(record->chat);
    // DrawChat stops at the first line that is not yet due, so the lines must be in order of time.
    // The stable sort keeps lines of the same millisecond in their recorded order.
    std::stable_sort(
        chat_.begin(), chat_.end(),
        [](const replay::ChatLine& a, const replay::ChatLine& b) { return a.ms < b.ms; });
    std::vector<double> starts(player_->Frames().size(), 0);
    for (size_t i = 1; i < starts.size(); ++i) starts[i] = starts[i - 1] + player_->Seconds(i - 1);
    chatFrame_.clear();
    // With steps of 5, 10 and 3 seconds the starts are 0, 5 and 15. A line at 5000 ms goes with
    // step 1, one at 6200 ms with step 2, and one at 20000 ms, after the last start, also with
    // step 2.
    for (const replay::ChatLine& line : chat_) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), line.ms / 1000.0);
        chatFrame_.push_back(at == starts.end() ? starts.size() - 1
                                                : static_cast<size_t>(at - starts.begin()));
    }
    chatShown_ = 0;
    chatAt_ = 0;
    panel_.model.chat.Clear();
    panel_.DrawChat();
    replayChatLog->text.clear();
    replayChat->SetActive(!chat_.empty());
    replayBar->SetActive(true);
    engine::Log("replay: watching {} ({} players, {} steps)", name, record->nicks.size(),
                record->steps);
    Draw();
    return true;
}

// Clearing player_ is what turns the controls and Update off. The watch button, hidden by Watch,
// stays hidden until the next Offer.
void LocalReplay::Stop() {
    player_.reset();
    chat_.clear();
    chatFrame_.clear();
    replayBar->SetActive(false);
    host_.engine().routines().CancelOwner(this);
}

// An empty name withdraws the offer. A name that comes while a replay is being watched is
// remembered, but its button is not shown.
void LocalReplay::Offer(const std::string& name) {
    offered_ = name;
    btnWatchReplay->SetActive(!name.empty() && !Watching());
}

void LocalReplay::Update(double dt) {
    if (!player_) {
        // The offer stands while the finished match is on the table.
        if (btnWatchReplay->active() && (!table_.StillLocal() || game_.isGameStarted))
            btnWatchReplay->SetActive(false);
        return;
    }
    // Leaving the match screen (or a room taking it over) ends the replay,
    // as it ends local play.
    if (!table_.StillLocal() || game_.isGameStarted) {
        Stop();
        return;
    }
    // Draw cancels the announcements still waiting and says the step's message again, so it must
    // run only when the player reports a change, not on every tick.
    if (player_->Update(dt)) Draw();
}

void LocalReplay::TogglePause() {
    if (!player_) return;
    // Only the bar is redrawn here, since a full Draw would start the step's messages over.
    player_->SetPaused(!player_->Paused());
    DrawBar();
}

void LocalReplay::StepForward() {
    // Draw is skipped when the player has no step to take, while the bar is refreshed either way.
    if (player_ && player_->StepForward()) Draw();
    DrawBar();
}

void LocalReplay::StepBack() {
    if (player_ && player_->StepBack()) Draw();
    DrawBar();
}

void LocalReplay::NextSpeed() {
    if (!player_) return;
    // Announcements get their delays in Draw, so the new speed applies to them from the next drawn
    // step on.
    player_->NextSpeed();
    DrawBar();
}

void LocalReplay::DrawBar() {
    if (!player_) return;
    const auto& frames = player_->Frames();
    size_t phase = 0;
    // Counts the phases up to and including the current step: with tours 1, 1, 2, 3, 3 and index 2
    // the line reads phase 2 of 3.
    for (size_t i = 0; i <= player_->Index(); ++i)
        if (i == 0 || frames[i].step.tour != frames[i - 1].step.tour) ++phase;
    replayLine->text =
        host_.GetText("IDS_REPLAYPHASE", {std::to_string(phase), std::to_string(phases_)});
    if (auto* speed = dynamic_cast<ui::Text*>(btnReplaySpeed->Child("label")))
        speed->text = fmt::format("x{}", player_->Speed());
    // The label names what a press will do, not the present state: a paused replay shows the play
    // text.
    if (auto* label = dynamic_cast<services::LanguageLabel*>(btnReplayPause->Child("label")))
        label->SetKey(player_->Paused() ? "IDS_REPLAYPLAY" : "IDS_REPLAYPAUSE");
}

void LocalReplay::DrawPresses() {
    // Under the phase's message on the centre plate: what this step's
    // players pressed, by name, so a night reads as it was played.
    std::string lines;
    for (const replay::Press& p : player_->Current().presses) {
        const std::string who = table_.GetName(p.seat, true);
        std::string line;
        switch (p.kind) {
            case replay::PressKind::Pick:
                line = host_.GetText("IDS_REPLAYPICK", {who, table_.GetName(p.target, true)});
                break;
            case replay::PressKind::LegendKill:
                line = host_.GetText("IDS_REPLAYSHOT", {who, table_.GetName(p.target, true)});
                break;
            case replay::PressKind::Skip:
                line = host_.GetText("IDS_REPLAYSKIPPED", {who});
                break;
            // These two leave the line empty, and the check below then passes over them without
            // adding a break.
            case replay::PressKind::ConfirmRole:
            case replay::PressKind::Pass:
                break;
        }
        if (line.empty()) continue;
        if (!lines.empty()) lines += "<br>";
        lines += line;
    }
    // Assigned even when there is nothing to tell, so that the presses of the step shown before
    // are wiped.
    panel_.midClass->text = lines;
}

void LocalReplay::DrawChat() {
    const size_t at = player_->Index();
    auto& log = panel_.model.chat;
    bool changed = false;
    // Lines are only ever appended to the log, so going back empties it and the loop below fills
    // it again from the first line. With lines on steps 0, 2, 2 and 5, step 2 has used three; back
    // on step 1, one is put back.
    if (at < chatAt_ && chatShown_ > 0) {
        log.Clear();
        chatShown_ = 0;
        changed = true;
    }
    chatAt_ = at;
    for (; chatShown_ < chat_.size() && chatFrame_[chatShown_] <= at; ++chatShown_) {
        const replay::ChatLine& line = chat_[chatShown_];
        // The server writes only lines of a seat; one of none is passed over.
        if (line.seat >= nicks_.size()) continue;
        const auto colour = FTServerCore::Define::SeatColor(line.seat);
        log.Said(nicks_[line.seat],
                 colour ? FTServerCore::Define::ColorHexFromColor(*colour)
                        : std::string(match::ChatLog::kUnseated),
                 line.text);
        changed = true;
    }
    // Without a new line the chat is left alone, so a reader's scroll position survives the step.
    if (!changed) return;
    panel_.DrawChat();
    // The text is taken from the panel's own chat label, so this must follow panel_.DrawChat().
    replayChatLog->text = panel_.chatLog->text;
    replayChat->LayoutRows();
    replayChat->ScrollBy(replayChat->ContentLength());
}

std::string LocalReplay::MessageText(const rules::Message& m) const {
    std::vector<std::string> args;
    // A message with only arg1 still gets an entry for arg0, so that arg1 keeps its place as the
    // second argument.
    if (m.arg0 >= 0 || m.arg1 >= 0) args.push_back(table_.GetName(m.arg0, true));
    if (m.arg1 >= 0) args.push_back(table_.GetName(m.arg1, true));
    return host_.GetText(std::string(m.key), args);
}

void LocalReplay::Draw() {
    const replay::Frame& f = player_->Current();
    const rules::MatchState& st = f.after;
    // What an earlier frame scheduled must not land on this one.
    host_.engine().routines().CancelOwner(this);
    panel_.CancelMatchRoutines();
    table_.SetMatchState(false, static_cast<int>(st.tour), st.night, st.leaderChooseTour);
    const bool lovers = st.lover1 >= 0 && st.lover2 >= 0;
    table_.HideSkipVote();
    // Every mark is set either way, on or off, because the step shown before may have been a later
    // one in which a player was already dead or the leader another.
    for (int s = 0; s < st.Count(); ++s) {
        const int role = static_cast<int>(st.RoleOf(s));
        table_.KillPlayer(s, !st.Alive(s));
        table_.LocalShowSide(s, true, role);
        table_.LocalShowRole(s, role);
        table_.FrontClick(s);
        table_.ShowLeader(s, s == st.leader);
        table_.ShowLove(s, lovers && st.IsLover(s));
        table_.HideVote(s);
    }
    // Each pick of this pass of turns, by day or by night, as its mark on the
    // seat it named: who voted whom, whom the night's roles chose.
    if (rules::IsTurnTour(st.tour)) {
        // This needs its own loop after all votes are hidden. If seat 0 voted for seat 3, a single
        // loop would show the mark at seat 0 and hide it again on reaching seat 3.
        for (int s = 0; s < st.Count(); ++s) {
            const rules::Player& p = st.At(s);
            if (!p.voted) continue;
            if (p.vote < st.Count())
                table_.ShowVote(p.vote, s);
            else if (p.vote == rules::kVoteSkip)
                table_.ShowSkipVote(s);
        }
    }
    // Any step that is not a turn passes -1, so the mark of an earlier turn does not linger.
    table_.ShowTurnOf(f.step.kind == rules::StepKind::Turn ? f.step.seat : -1);
    DrawPresses();
    // What was said before this step, ahead of its own message.
    DrawChat();

    // The step's message, then its announcements at their times (at the
    // chosen speed), as the table showed them.
    auto say = [this](const rules::Message& m) {
        std::vector<std::string> args;
        if (m.arg0 >= 0 || m.arg1 >= 0) args.push_back(table_.GetName(m.arg0, true));
        if (m.arg1 >= 0) args.push_back(table_.GetName(m.arg1, true));
        table_.PlaySteps(match::Say(std::string(m.key), std::move(args), 0));
    };
    if (!f.step.message.Empty()) say(f.step.message);
    const double speed = player_->Speed();
    for (const rules::Event& e : f.step.events) {
        if (e.kind != EventKind::Message || e.message.Empty()) continue;
        if (e.at <= 0) {
            say(e.message);
            continue;
        }
        // An announcement due after 6 seconds comes after 3 at speed 2. The message is copied into
        // the closure, which runs after this call has returned, and `this` as owner lets the next
        // Draw, Stop or the destructor cancel it.
        host_.engine().routines().After(
            e.at / speed, [say, m = e.message] { say(m); }, this);
    }
    DrawBar();
}
