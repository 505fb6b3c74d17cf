/*
 * Shows the quest list that the lobby keeps in the shared views, one QuestBar2 per row, with the
 * time left until the daily and weekly resets. PopUpQuest holds a copy of the list it last drew;
 * Update compares the two and ShowQuests redraws the rows when they differ. A row turns its
 * numbers into text, colour and ticks, or hides itself when there is no quest or the quest can't
 * be worded. Collect sends one request for the whole list and switches the button off in both
 * copies until the lobby reports something new.
 */
#include "rewards/PopUpQuest.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "net/Define.h"
#include "protocol/Lobby.h"
#include "rewards/ResetClock.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/MainPanel.h"
#include "session/Navigator.h"
#include "session/ServerLink.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"
#include "ui/Theme.h"

namespace Define = FTServerCore::Define;

namespace {
constexpr ui::Vec2 kBox{1000, 1780};
constexpr ui::Vec2 kRow{920, 180};
constexpr float kRowGap = 16;
// The first row's top edge is at 590, below the weekly time, which ends at 642. Each further row
// sits 196 lower, so row 1 is centred at 304.
constexpr float kFirstRowY = 500;

// Covers the fields that ShowQuests passes to a row. A field added there must be compared here
// too, or a change in it alone would not be drawn.
bool SameBar(const LobbyViews::QuestBar& a, const LobbyViews::QuestBar& b) {
    return a.filled == b.filled && a.questType == b.questType && a.curCount == b.curCount &&
           a.destCount == b.destCount && a.role == b.role && a.collected == b.collected;
}
}  // namespace

QuestBar2::QuestBar2(std::string name, services::LanguageManager& language)
    : ui::Image(std::move(name)), language_(language) {
    const auto& th = ui::theme();
    size = kRow;
    color = th.color.rowBackground;
    cornerRadius = th.radius.panel;
    questDesc = &ui::MakeText(*this, "questDesc", th.font.body, {540, 150}, {-170, 0});
    questDesc->halign = ui::HAlign::Left;
    questDesc->color = th.color.textOnDark;
    imgCount = &Add<ui::Image>("imgCount");
    imgCount->size = {140, 80};
    imgCount->position = {175, 0};
    imgCount->cornerRadius = th.radius.plate;
    questCount = &ui::MakeText(*imgCount, "questCount", th.font.caption, {130, 70});
    questCount->color = th.color.textOnDark;
    // Makes one reward line: the icon, the amount beside it and the tick. The last three
    // parameters are references to members, which is how the new nodes reach imgCoin, questCoin
    // and the others. The tick is a child of the icon and so is hidden along with it.
    auto reward = [&](const char* icon, const char* iconName, const char* textName,
                      const char* markName, float y, ui::Image*& img, ui::Text*& text,
                      ui::Image*& mark) {
        img = &Add<ui::Image>(iconName, icon);
        img->size = {48, 48};
        img->position = {285, y};
        img->preserveAspect = true;
        text = &ui::MakeText(*this, textName, th.font.detail, {120, 50}, {375, y});
        text->halign = ui::HAlign::Left;
        text->color = th.color.textOnDark;
        mark = &img->Add<ui::Image>(markName, "imgLeaderVoteTick");
        mark->size = {36, 36};
        mark->position = {18, -14};
        mark->color = th.color.barLevel;
    };
    reward("iconCoin", "imgCoin", "questCoin", "imgCoinC", 38, imgCoin, questCoin, imgCoinC);
    reward("iconExp", "imgExp", "questExp", "imgExpC", -38, imgExp, questExp, imgExpC);
    // A new row starts hidden and without a quest until UpdateQuest accepts one.
    Empty();
}

// Both checks come before any field is written, and a refused quest leaves the row empty and
// returns false. On success the type, target and role are stored, so that Reword can rebuild the
// sentence later without the list.
bool QuestBar2::UpdateQuest(int QuestType, int curCount, int destCount_, int role_, bool collected,
                            int coin, int xp) {
    const std::string key = "IDS_QUEST" + std::to_string(QuestType);
    // A text in either table is enough; the quest is refused only when both lack the key.
    if (!language_.templateLanguage.contains(key) && !language_.curLanguage.contains(key)) {
        engine::Log("quests: quest type {} has no text ({}); its row stays empty", QuestType, key);
        Empty();
        return false;
    }
    // Tested on the full int, before the role is narrowed to eight bits below: 256 would become 0
    // there and could pass for another role.
    if (!Define::RoleName(role_)) {
        engine::Log("quests: role {} of quest type {} is not a role; its row stays empty", role_,
                    QuestType);
        Empty();
        return false;
    }
    // Has to come before Reword, which returns at once on an empty row.
    empty_ = false;
    SetActive(true);
    questType = static_cast<std::uint8_t>(QuestType);
    destCount = static_cast<std::uint8_t>(destCount_);
    role = static_cast<std::uint8_t>(role_);
    // Undoes the hiding done by Empty. The casts give the list one element type, as the nodes are
    // images and texts.
    for (ui::Node* n : {static_cast<ui::Node*>(imgCount), static_cast<ui::Node*>(imgCoin),
                        static_cast<ui::Node*>(imgExp), static_cast<ui::Node*>(questCoin),
                        static_cast<ui::Node*>(questExp)})
        n->SetActive(true);
    Reword();
    questCount->text = std::to_string(curCount) + "/" + std::to_string(destCount_);
    questCoin->text = std::to_string(coin);
    questExp->text = std::to_string(xp);
    const auto& th = ui::theme();
    // Collected wins over the counts. Otherwise 3 of 5 is open, while 5 of 5, or more, is finished
    // and waits to be collected.
    if (collected) {
        state = State::Collected;
        imgCount->color = th.color.resultWinClose;
    } else if (curCount < destCount_) {
        state = State::Open;
        imgCount->color = th.color.panelList;
    } else {
        state = State::Finished;
        imgCount->color = th.color.actionPrimary;
    }
    imgCoinC->SetActive(collected);
    imgExpC->SetActive(collected);
    return true;
}

// Uses only the stored fields, so it can follow a change of language while the quest stays the
// same.
void QuestBar2::Reword() {
    if (empty_) return;
    const auto name = Define::RoleName(role);
    // The role goes into the sentence as a sprite tag, which the text draws as an icon in place of
    // a word.
    const std::string icon = "<sprite name=\"" + std::string(name.value_or("")) + "\">";
    questDesc->text = language_.GetText("IDS_QUEST" + std::to_string(questType),
                                        {std::to_string(destCount), icon});
}

void QuestBar2::Empty() {
    // Also keeps a later Reword from writing a sentence into the hidden row.
    empty_ = true;
    // A row without a quest is not drawn at all.
    SetActive(false);
    state = State::Open;
    questDesc->text.clear();
    questCount->text.clear();
    questCoin->text.clear();
    questExp->text.clear();
    for (ui::Node* n : {static_cast<ui::Node*>(imgCount), static_cast<ui::Node*>(imgCoin),
                        static_cast<ui::Node*>(imgExp), static_cast<ui::Node*>(questCoin),
                        static_cast<ui::Node*>(questExp)})
        n->SetActive(false);
}

PopUpQuest::PopUpQuest(const LobbyContext& lobby)
    : ui::Panel("popUpQuest", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    auto& lang = lobby.language;
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", kBox);
    box.cornerRadius = th.radius.popUp;
    auto& title = ui::MakeLabel(box, "txtTitle", lang, "IDS_QUEST", th.font.popUpHeading, {700, 90},
                                {0, kBox.y / 2 - 75});
    title.color = th.color.textOnDark;
    btnClose = &ui::MakeTextButton(box, "btnClose", "X", {kBox.x / 2 - 80, kBox.y / 2 - 80},
                                   {100, 100}, th.buttonSmall);
    btnClose->AddListener([this] { Close(); });

    txtDailyTime =
        &ui::MakeText(box, "txtDailyTime", th.font.body, {900, 56}, {0, kBox.y / 2 - 160});
    txtDailyTime->color = th.color.textOnDark;
    txtWeeklyTime =
        &ui::MakeText(box, "txtWeeklyTime", th.font.body, {900, 56}, {0, kBox.y / 2 - 220});
    txtWeeklyTime->color = th.color.textOnDark;

    for (int k = 0; k < kRows; ++k) {
        auto& row = box.Add<QuestBar2>("questBar" + std::to_string(k), lang);
        row.position = {0, kFirstRowY - static_cast<float>(k) * (kRow.y + kRowGap)};
        questBars.push_back(&row);
    }
    btnCollect =
        &ui::MakeButton(box, "btnCollect", lang, "IDS_COLLECT", {0, -kBox.y / 2 + 100}, {520, 130});
    btnCollect->AddListener([this] { Collect(); });
    // Off until ShowQuests has read from the list that there is something to collect.
    SetCollectable(false);

    // Going back does the same as the close button.
    lobby.engine.SetBackLayer(*this, [this] { Close(); });
    // The main menu's quest button says when there is something to collect,
    // whether the pop-up has been opened or not.
    lobby.engine.AddUpdate(this, [this](double) { MarkQuestButton(); });
    SetActive(false);
}

void PopUpQuest::MarkQuestButton() {
    auto* menu = lobby_.navigator.Find<MainPanel>();
    // The menu is looked up on each call and may not be there, or may not have its button yet; the
    // next frame tries again.
    if (menu == nullptr || menu->btnQuest == nullptr) return;
    const auto& th = ui::theme();
    // Both colours are set here, so the button also returns to its plain face once nothing is left
    // to collect.
    menu->btnQuest->color =
        lobby_.views.quests.collectable ? th.color.actionPrimary : th.button.face;
}

void PopUpQuest::OnShow() {
    SetAsLastSibling();
    // Draws without comparing first, so the rows are right whatever changed while the pop-up was
    // closed.
    ShowQuests();
    // Rows that did not change are worded again: the language may have.
    for (QuestBar2* row : questBars) row->Reword();
    FixedUpdate();
}

// Comparing first avoids setting every text again in each frame. The loop ends at the first row
// that differs, since one is enough to redraw them all.
void PopUpQuest::Update(double) {
    const auto& now = lobby_.views.quests;
    bool same = now.collectable == shown_.collectable;
    for (int k = 0; same && k < kRows; ++k)
        same = SameBar(now.bars[static_cast<std::size_t>(k)],
                       shown_.bars[static_cast<std::size_t>(k)]);
    if (!same) ShowQuests();
}

void PopUpQuest::ShowQuests() {
    const auto& q = lobby_.views.quests;
    // The copy is taken whole, button state included, so the next Update finds no difference until
    // the views change.
    shown_ = q;
    for (int k = 0; k < kRows; ++k) {
        const auto& bar = q.bars[static_cast<std::size_t>(k)];
        if (bar.filled)
            QuestInfo(k, bar.questType, bar.curCount, bar.destCount, bar.role, bar.collected);
        else
            Empty(k);
    }
    SetCollectable(q.collectable);
}

// The coins and experience are not part of the list: they follow from the row's number, so the
// same quest in another row shows other amounts if those rows pay differently. A number outside
// the rows is ignored, and a quest the row refuses just leaves it empty.
void PopUpQuest::QuestInfo(int num, int questType, int curCount, int destCount, int role,
                           bool collected) {
    if (num < 0 || num >= kRows) return;
    questBars[static_cast<std::size_t>(num)]->UpdateQuest(questType, curCount, destCount, role,
                                                          collected, CoinOfRow(num), ExpOfRow(num));
}

void PopUpQuest::Empty(int num) {
    if (num < 0 || num >= kRows) return;
    questBars[static_cast<std::size_t>(num)]->Empty();
}

void PopUpQuest::SetCollectable(bool value) {
    // The button stays visible and only stops taking taps.
    btnCollect->interactable = value;
}

void PopUpQuest::Collect() {
    // Names no quest or row: a single request stands for everything finished.
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::QuestRequest{.operation = 0}));
    SetCollectable(false);
    // Until the server's new list comes the button stays off, even though
    // the list shown still has finished quests.
    shown_.collectable = false;
    // Both flags must go. If only the shown one were cleared, Update would see a difference and
    // ShowQuests would switch the button on again. Clearing this one also lets MarkQuestButton
    // take the highlight off the menu's button.
    lobby_.views.quests.collectable = false;
}

void PopUpQuest::FixedUpdate() {
    // One reading serves both countdowns, so they can't disagree by a second.
    const std::int64_t now = engine().clock().WallUtcMs();
    txtDailyTime->text = lobby_.language.GetText(
        "IDS_DAILYRESET", {reset_clock::HoursMinutesSeconds(reset_clock::DayLeftMs(now))});
    txtWeeklyTime->text = lobby_.language.GetText(
        "IDS_WEEKLYRESET", {reset_clock::DaysHoursMinutesSeconds(reset_clock::WeekLeftMs(now))});
}

void PopUpQuest::Close() {
    SetActive(false);
}
