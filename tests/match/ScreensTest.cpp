// The match's bare screens as a player meets them: the emote and gift pages
// as grids inside their frame, the prompt a chosen gift waits with, the role
// wheel's segments, and the in-match settings' switches and rules page.
#include "MatchFixture.h"
#include "match/SidePanels.h"

using namespace qvtest;

using MatchScreens = MatchFixture;

namespace {
// Containment is judged on world rectangles, so the node and the box may hang under different
// parents. Each edge may stick out by up to 0.01, which absorbs float rounding: in a box whose
// right edge is at 100, a node ending at 100.005 is inside and one ending at 100.02 is not.
bool Inside(const ui::Node& n, const ui::Node& box) {
    const ui::Rect r = n.WorldRect(), b = box.WorldRect();
    const float e = 0.01f;
    return r.x >= b.x - e && r.y >= b.y - e && r.x + r.w <= b.x + b.w + e &&
           r.y + r.h <= b.y + b.h + e;
}
}  // namespace

TEST_F(MatchScreens, PagesAreGridsInsideTheFrame) {
    g->links.emoteSlots = [] { return std::vector<EmoteSlot>(15); };
    g->LoadEmotes();
    g->OpenEmotePage();
    g->EmoteView->LayoutRows();  // as the window does every frame
    ASSERT_GE(g->EmoteView->Columns(), 4);
    ASSERT_EQ(g->Emotes.size(), 15u);
    // Five to a row: the first row is side by side, the sixth item starts the next.
    EXPECT_EQ(g->Emotes[1]->position.y, g->Emotes[0]->position.y);
    EXPECT_GT(g->Emotes[1]->position.x, g->Emotes[0]->position.x);
    EXPECT_LT(g->Emotes[static_cast<size_t>(g->EmoteView->Columns())]->position.y,
              g->Emotes[0]->position.y);
    EXPECT_TRUE(Inside(*g->Emotes[0], *g->bottomFrameImage));
    // Emotes are free: the coin balance, which would cover the grid's last
    // row, is away while they are shown and back with the gifts.
    EXPECT_FALSE(g->barCoin->ActiveInTree());

    g->OpenGiftPage();
    EXPECT_TRUE(g->barCoin->ActiveInTree());
    g->GiftView->LayoutRows();
    ASSERT_GE(g->Gifts.size(), 2u);
    EXPECT_EQ(g->Gifts[1]->position.y, g->Gifts[0]->position.y);
    for (GiftItemInGame* gift : g->Gifts) {
        if (gift->position.y != g->Gifts[0]->position.y) continue;  // the first row
        EXPECT_TRUE(Inside(*gift, *g->bottomFrameImage)) << gift->name();
    }
    // Each gift shows its picture and its price in coins.
    const economy::Gift& first = c.gm->tables.Gifts[0];
    EXPECT_EQ(g->Gifts[0]->image->sprite, first.texture);
    EXPECT_EQ(g->Gifts[0]->text->text, std::to_string(first.price));
    EXPECT_NE(g->Gifts[0]->Find("imgCoin"), nullptr);
}

TEST_F(MatchScreens, AChosenGiftAsksForAPlayerUntilItIsSent) {
    Seat(0, 3);
    SentNow();
    auto* plate = c.Find<ui::Image>("gamePanel/BottomFrameOnline/BottomFrame/txtGiftPrompt/plate");
    // The lookup succeeds while the plate is still hidden, so finding it does not mean the player
    // sees it. ActiveInTree is the real check, and it also turns false when a parent is hidden.
    ASSERT_NE(plate, nullptr);
    g->OpenGiftPage();
    c.Frame();
    EXPECT_FALSE(plate->ActiveInTree()) << "no gift chosen yet";
    // Choosing a gift sends it to nobody yet. The click on a seat's front button below completes
    // the choice, and a frame is run after each step before the prompt is read.
    g->Gifts[1]->Click();
    c.Frame();
    EXPECT_TRUE(plate->ActiveInTree());
    EXPECT_EQ(plate->FindAs<ui::Text>("text")->text, Text("IDS_GIFTTAPPLAYER"));
    S(3).btnFront->Click();
    c.Frame();
    EXPECT_FALSE(plate->ActiveInTree()) << "the gift went to seat 3";
    // A gift chosen and then the page closed asks for nothing.
    c.Wait(5.1);
    g->Gifts[0]->Click();
    // No frame runs between the choice and the closing, so the prompt is read once, with both
    // already done. A prompt that followed the chosen gift alone would still show here.
    g->CloseBottomPage();
    c.Frame();
    EXPECT_FALSE(plate->ActiveInTree());
}

TEST_F(MatchScreens, EverySegmentShowsTheRoleTheWheelStopsOnThere) {
    const auto& tables = c.gm->tables;
    for (int role = 1; role <= 9; ++role) {
        // Roles count from 1 and the pictures in the pack from 0, so role 1 uses position 0 and
        // role 9 position 8.
        const economy::Emote* e = tables.EmoteAt(economy::ContentTables::RolePicturePack, role - 1);
        ASSERT_NE(e, nullptr);
        // The Philosopher's two segments are drawn for both.
        for (int k = 0; k < 20; ++k) {
            // SegmentOf may answer with either of two segments for the Philosopher, so it is asked
            // up to twenty times to reach both. The other roles leave the loop after one pass.
            const int seg = wheel->SegmentOf(role);
            auto* img = wheel->wheelCircle->FindAs<ui::Image>("segment" + std::to_string(seg));
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->sprite, e->EmoteImg) << "role " << role << " segment " << seg;
            if (role != D::ROLE_PHILOSOPHER) break;
        }
    }
    // A segment turned by its own angle stands under the pointer, at the top.
    auto* seg3 = wheel->wheelCircle->FindAs<ui::Image>("segment3");
    // The sum is zero when the segment is turned back by three angle steps. With a step of 36, for
    // example, its rotation must be -108, so that turning the ring by +108 sets it upright.
    EXPECT_NEAR(seg3->rotation + 3 * wheel->angle, 0, 1e-3);
    EXPECT_GT(seg3->position.x, 0) << "segment 3 lies clockwise of the top";
    EXPECT_NE(wheel->chalicesAll->Find("txtChalices"), nullptr);
    // Before the role is known there is no picture to show under the wheel.
    g->model.selfRole = 255;
    // The role is set to the unknown value before the panel is opened again, and three seconds
    // pass, so the picture has had time to appear if it were going to.
    c.gm->navigator.OpenPanel(wheel, false);
    c.Wait(3);
    EXPECT_FALSE(wheel->roleInfo->active());
}

TEST_F(MatchScreens, SwitchesSayWhetherTheyAreOn) {
    PopUpGameSettingsPanel& s = *g->popUpGameSettingsPanel;
    // Both preferences are written before the panel opens, because opening is what turns the
    // stored words into labels and colours. One is on and one off, so a mix-up of the two switches
    // would show.
    c.engine->prefs().SetString("isMusicOpen", "open");
    c.engine->prefs().SetString("isSoundOpen", "close");
    g->OpenGameSettings();
    EXPECT_EQ(s.txtMusicState->text, Text("IDS_ON"));
    EXPECT_EQ(s.txtSoundState->text, Text("IDS_OFF"));
    auto* music = s.settings->FindAs<ui::Button>("btnMusic");
    auto* sound = s.settings->FindAs<ui::Button>("btnSound");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(music->color, sound->color) << "an on switch looks unlike an off one";
    // The click flips the stored "open" to off, and label and colour are read at once, without a
    // frame in between. Both switches are now off, so equal colours prove the colour follows the
    // state; no colour value has to be written down here.
    s.MusicClick();
    EXPECT_EQ(s.txtMusicState->text, Text("IDS_OFF"));
    EXPECT_EQ(music->color, sound->color);
    for (const char* label : {"txtTitle", "txtMusic", "txtSound", "txtCodeLabel"})
        EXPECT_NE(s.settings->Find(label), nullptr) << label;
}

TEST_F(MatchScreens, HowToPlayTellsTheRolesAndTheToursInTheGamesWords) {
    PopUpGameSettingsPanel& s = *g->popUpGameSettingsPanel;
    g->OpenGameSettings();
    s.HowToPlayClick();
    EXPECT_TRUE(s.howToPlay->active());
    // The rows are joined into one string, so a text may stand in any row and the order is not
    // checked. The newline keeps the end of one row from joining the start of the next into a
    // false match. Rows without a "text" child add nothing.
    std::string all;
    for (const auto& row : s.howToPlayList->content().children())
        if (auto* t = row->FindAs<ui::Text>("text")) all += t->text + "\n";
    for (const char* key : {"IDS_GHOSTINFO", "IDS_HANDINFO", "IDS_POLITICIANINFO",
                            "IDS_STALKERINFO", "IDS_LEGENDINFO", "IDS_SORCERERINFO",
                            "IDS_HEALERINFO", "IDS_EROSINFO", "IDS_PHILOSOPHERINFO",
                            "IDS_WHOISLEADER", "IDS_DARK", "IDS_VOTEFORSUSPECT", "IDS_WHOWILLDIE1"})
        EXPECT_NE(all.find(Text(key)), std::string::npos) << key;
}

TEST_F(MatchScreens, TheRoomCodeAndTheInvitationCoverNeitherTheSettingsNorASeat) {
    Feed(Login(D::ROOM_CUSTOM));
    // Both controls must be showing for the overlap checks to mean anything, since the comparison
    // looks at rectangles only and would pass or fail for a hidden node as well.
    ASSERT_TRUE(g->btnCode->active());
    ASSERT_TRUE(g->btnInvite->active());
    auto overlap = [](const ui::Node& a, const ui::Node& b) {
        const ui::Rect r = a.WorldRect(), s = b.WorldRect();
        // The comparisons are strict, so nodes that merely touch do not overlap: spans 0 to 10 and
        // 10 to 20 fail at 10 < 10.
        return r.x < s.x + s.w && s.x < r.x + r.w && r.y < s.y + s.h && s.y < r.y + r.h;
    };
    std::vector<const ui::Node*> others = {g->btnGameSettings, g->btnRoles, g->exitButton};
    for (int i = 0; i < 10; ++i) others.push_back(&S(i));
    for (const ui::Node* top : std::vector<const ui::Node*>{g->btnCode, g->btnInvite}) {
        for (const ui::Node* o : others)
            EXPECT_FALSE(overlap(*top, *o)) << top->name() << " " << o->name();
    }
    // The code and the invitation are not in the list of others, so this pair needs its own
    // comparison.
    EXPECT_FALSE(overlap(*g->btnCode, *g->btnInvite));
}

TEST_F(MatchScreens, TheReportFormNamesEachCauseInTheLanguage) {
    PopUpReportPanel& r = *g->popUpReportPanel;
    r.ShowReport(2);
    const std::pair<const char*, const char*> causes[] = {
        {"txtabbuse", "IDS_REPORTABUSE"},
        {"txtsabotage", "IDS_REPORTSABOTAGE"},
        {"txtspam", "IDS_REPORTSPAM"},
        {"txtleaving", "IDS_REPORTLEAVING"},
        {"txtinappopriate", "IDS_REPORTINAPPROPRIATE"},
        {"txtcheating", "IDS_REPORTCHEATING"}};
    for (const auto& [name, key] : causes) {
        auto* label = r.FindAs<ui::Text>(name);
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text, Text(key));
        // The check above would also pass if a missing translation came back as the key itself,
        // because both sides would then hold the key. This one catches that case.
        EXPECT_NE(label->text, key) << "a key without a text";
    }
}
