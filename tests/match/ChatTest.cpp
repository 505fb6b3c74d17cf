/*
 * Drives the match screen the way a player and the server do, through typed text, button clicks
 * and fed messages, and compares what is sent, spoken to the voice layer and shown. Chat text
 * takes one of two ways out: a moderator command becomes a server message, while other text goes
 * to the voice layer's sendText. Received text is wrapped in noparse runs, which LiteralText
 * undoes to get back what a reader would see. Where a test compares sent bytes or played sounds,
 * an earlier SentNow or Played call with its result dropped keeps the setup out of the comparison.
 */
#include <algorithm>
#include <cctype>

#include "MatchFixture.h"

using namespace qvtest;

using ChatTest = MatchFixture;

namespace {
// What a reader of rich text shows for the part of a chat line after the
// name: the literal runs of <noparse>, joined (the renderer's rule: a literal
// run ends at the first "</noparse>", in any case).
std::string LiteralText(const std::string& line) {
    // Works byte by byte, so the result is as long as the input. The cast to unsigned char is
    // needed because tolower is undefined for a negative char, which UTF-8 bytes can be.
    auto lower = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // Tags are searched in the lowered copy and text is cut from the original at the same offsets,
    // so "a</NOPARSE>b" matches in any case but keeps its own letters.
    const std::string l = lower(line);
    std::string out;
    // The first match is the one the chat wrote after the name; a ": <noparse>" inside the typed
    // text comes later. Adding 2 skips the colon and space, so the loop starts on the tag itself.
    size_t at = l.find(": <noparse>");
    if (at == std::string::npos) return "<no literal>";
    at += 2;
    while (at < l.size()) {
        // Anything between two literal runs would be read as markup. It is put into the result
        // with a marker, so the comparison with the typed text fails and shows the stray part.
        if (l.compare(at, 9, "<noparse>") != 0) return out + "<outside:" + line.substr(at) + ">";
        const size_t start = at + 9;
        const size_t end = l.find("</noparse>", start);
        if (end == std::string::npos) return out + line.substr(start);
        out += line.substr(start, end - start);
        // Steps over the 10 characters of the closing tag.
        // "<noparse>ab</noparse><noparse>c</noparse>" gives "ab", then "c", and so returns "abc".
        at = end + 10;
    }
    return out;
}

// Replaces the content of the input and submits it, so commands and plain text enter by the same
// path.
void Type(GamePanel& g, const std::string& text) {
    g.chatInput->SetText(text);
    g.chatInput->Submit();
}
}  // namespace

TEST_F(ChatTest, ModeratorKickSendsTheExactBytes) {
    Seat(0, 2);
    g->model.moderator = true;
    SentNow();
    Type(*g, "/kick Bob 12");
    // The name goes out as its length, 3, and its letters; the number 12 follows as four bytes,
    // low byte first.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 24, 3, 'B', 'o', 'b', 12, 0, 0, 0}}));
    EXPECT_NE(g->chatLog->text.find("Kicked : Bob#12"), std::string::npos);
    EXPECT_EQ(g->chatInput->text(), "");
}

TEST_F(ChatTest, CommandsThatSendNothing) {
    Seat(0, 2);
    struct Case {
        bool moderator;
        const char* text;
        std::vector<std::string> lines;
    };
    const std::string usage = "You can use /kick Nick IdNumber";
    // A missing number and an unknown command get the usage line alone. A number that is not
    // whole, or that does not fit in 32 bits, adds the second line. Without the moderator flag
    // even a well-formed kick gets just the refusal.
    for (const Case& k :
         {Case{true, "/kick Bob", {usage}},
          Case{true, "/kick Bob 1.5", {usage, "IdNumber have to be numeric"}},
          Case{true, "/kick Bob 99999999999", {usage, "IdNumber have to be numeric"}},
          Case{true, "/ban Bob 3", {usage}},
          Case{false, "/kick Bob 12", {"You don't have permission to use command!"}}}) {
        g->model.moderator = k.moderator;
        // Cleared for each case, so the full text can be compared. Every expected line starts with
        // its own line break, as the chat writes them.
        g->chatLog->text.clear();
        Type(*g, k.text);
        std::string want;
        for (const auto& l : k.lines) want += "\n" + l;
        EXPECT_EQ(g->chatLog->text, want) << k.text;
    }
    EXPECT_TRUE(SentNow().empty());
}

TEST_F(ChatTest, TextGoesToTheVoiceChannelUnlessEmptyOrForceMuted) {
    Seat(0, 2);
    std::vector<std::string> sent;
    g->voice.sendText = [&](const std::string& t) {
        sent.push_back(t);
        return true;
    };
    // Spaces at both ends are trimmed before the text is judged empty, so this line sends nothing
    // and the next arrives as "hello there" with its inner space kept.
    Type(*g, "   ");
    Type(*g, "  hello there  ");
    g->isForceMuted = true;
    Type(*g, "shh");
    EXPECT_EQ(g->chatInput->text(), "") << "the input is cleared even when the text is dropped";
    EXPECT_EQ(sent, (std::vector<std::string>{"hello there"}));

    // The mute is lifted first; otherwise the text would be dropped for that reason and the
    // missing sender would not be reached.
    g->isForceMuted = false;
    g->voice.sendText = nullptr;  // no voice layer: not connected
    Type(*g, "hi");
    EXPECT_NE(g->chatLog->text.find(Text("IDS_NOTCONNECTEDYET")), std::string::npos);
}

TEST_F(ChatTest, ReceivedLinesShowTheTextExactlyAsTyped) {
    Seat(0, 3);  // seats 0 "Me", 1 "P1", 2 "P2", 3 "P3"
    // Covers closing tags in both cases, nested tags, and unfinished ones such as "tail</noparse",
    // which must not run together with the closing tag the chat adds.
    for (std::string text :
         {"plain", "</noparse><color=red>x", "a</NOPARSE>b</noparse>", "<b>bold</b> {0}",
          "<noparse>nested</noparse>", "<", "tail</noparse"}) {
        const std::string line = g->ChatLine("P21", text);  // "P2" is not seat 1's name: white
        // rfind with a start of 0 can match only at index 0, so this tests how the line begins.
        // The seat digit at the end of "P21" is not shown.
        EXPECT_EQ(line.rfind("<color=#FFFFFFFF>P2 </color>: ", 0), 0u) << line;
        EXPECT_EQ(LiteralText(line), text) << line;
    }
    // Here the digit and the name agree, since seat 2 does show "P2", so the line takes that
    // seat's colour.
    const std::string coloured = g->ChatLine("P22", "hey");
    // Seat 2's dark grey is lifted to read on the dark chat; seat 0's red reads as it is.
    const std::string grey = match::ChatLog::ReadableOnPanel("#3A3A3AFF");
    EXPECT_EQ(coloured, "<color=" + grey + ">P2 </color>: <noparse>hey</noparse>");
    EXPECT_EQ(g->ChatLine("Me0", "x").rfind("<color=#FF073AFF>Me </color>", 0), 0u);
    // A line break cannot start a forged chat line.
    EXPECT_EQ(g->ChatLine("P22", "a\nP3 : b"),
              "<color=" + grey + ">P2 </color>: <noparse>a P3 : b</noparse>");
    // Unlike ChatLine, which returns the formatted line, this adds it to the chat on screen behind
    // a line break.
    g->AddReceivedChat("P33", "ok");
    EXPECT_NE(g->chatLog->text.find("\n<color=#FF6700FF>P3 </color>: <noparse>ok</noparse>"),
              std::string::npos);
}

TEST_F(ChatTest, TheChatShowsTheModelsLinesAfterAClear) {
    Seat(0, 3);
    g->AddReceivedChat("P11", "before");
    // Lines appended between a clear and the next draw are all the chat shows.
    g->model.chat.Clear();
    g->model.chat.Notice("first");
    g->model.chat.Phase("second");
    // The lines went into the model directly, so a draw is needed to bring them to the screen. It
    // must replace the old text, as "before" would otherwise still stand in front.
    g->DrawChat();
    const std::string shown =
        std::string("\nfirst\n<i><color=") + match::ChatLog::kPhaseInk + ">second</color></i>";
    EXPECT_EQ(g->chatLog->text, shown);
    g->DrawChat();
    EXPECT_EQ(g->chatLog->text, shown) << "drawn once";
}

TEST_F(ChatTest, AFloodedChatKeepsItsLastLinesAndAControlCharacterHidesNothing) {
    Seat(0, 3);
    for (int i = 0; i < 1000; ++i) g->AddReceivedChat("P11", "line " + std::to_string(i));
    const auto& lines = g->model.chat.Lines();
    // The count may lie anywhere from kMaxLines to kMaxLines + kDropStep, so the test checks both
    // ends instead of one exact number.
    EXPECT_LE(lines.size(), match::ChatLog::kMaxLines + match::ChatLog::kDropStep);
    EXPECT_GE(lines.size(), match::ChatLog::kMaxLines);
    EXPECT_EQ(lines.back().text, "line 999");
    // The screen shows exactly the kept lines, the newest last.
    const std::string& shown = g->chatLog->text;
    // Every kept line begins with one line break, so counting breaks counts lines. The string is
    // held by reference, and the last check below therefore sees the line added after this point.
    EXPECT_EQ(static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n')), lines.size());
    EXPECT_EQ(shown.find("<noparse>line 0</noparse>"), std::string::npos);
    EXPECT_NE(shown.rfind("<noparse>line 999</noparse>"), std::string::npos);

    // A NUL or another control character shows as a replacement; the rest of
    // the line stays.
    g->AddReceivedChat("P11", std::string("a\0b\x07"
                                          "c\td",
                                          7));
    // The explicit length 7 carries the text past its NUL. \xEF\xBF\xBD is U+FFFD in UTF-8, once
    // for the NUL and once for \x07, while the tab becomes a space. The literals are split because
    // a hex escape would swallow a following b or c.
    EXPECT_NE(shown.rfind("<noparse>a\xEF\xBF\xBD"
                          "b\xEF\xBF\xBD"
                          "c d</noparse>"),
              std::string::npos);
}

TEST_F(ChatTest, SeatBindingByDisplayName) {
    Seat(0, 9);  // P1 .. P9
    // The last character is the seat and the rest must equal the name shown there: "P99" is "P9"
    // at seat 9. "P98" fails since seat 8 shows "P8", and "Me" fails since it ends in no digit.
    EXPECT_EQ(g->SeatOfDisplayName("P99"), 9);
    EXPECT_EQ(g->SeatOfDisplayName("P98"), -1);
    EXPECT_EQ(g->SeatOfDisplayName("P12"), -1) << "seat 2 shows P2, not P1";
    EXPECT_EQ(g->SeatOfDisplayName("Me0"), 0);
    EXPECT_EQ(g->SeatOfDisplayName("Me"), -1);
    EXPECT_EQ(g->SeatOfDisplayName(""), -1);
}

TEST_F(ChatTest, EmoteButtonsSendAndCoolDown) {
    // Only the first of the 15 slots is filled; the others keep their default and count as empty.
    // The slots must be in place before LoadEmotes runs.
    g->links.emoteSlots = [] {
        std::vector<EmoteSlot> s(15);
        s[0] = {0, 2};
        return s;
    };
    g->LoadEmotes();
    g->OpenEmotePage();
    ASSERT_EQ(g->Emotes.size(), 15u);
    SentNow();
    EmoteItemInGame& e = *g->Emotes[0];
    EXPECT_TRUE(e.image->active());
    e.Click();
    EXPECT_FALSE(e.interactable);
    e.Click();              // cooling down: nothing
    g->Emotes[1]->Click();  // empty slot: nothing
    EXPECT_FALSE(g->Emotes[1]->image->active());
    // 4.9 s and then 5.1 s after the click bracket the end of the cool-down.
    c.Wait(4.9);
    EXPECT_FALSE(e.interactable);
    c.Wait(0.2);
    EXPECT_TRUE(e.interactable);
    EXPECT_EQ(e.buttonimage->fillAmount, 0.0f);
    // Three clicks give one message, which carries the pair 0, 2 from the filled slot.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 20, 0, 2}}));
}

TEST_F(ChatTest, ChosenGiftGoesToTheNextSeatTapped) {
    Seat(0, 3);
    SentNow();
    ASSERT_FALSE(g->Gifts.empty());
    g->OpenGiftPage();
    g->Gifts[2]->Click();
    EXPECT_EQ(g->selectedGift, 2);
    EXPECT_FALSE(g->Gifts[2]->interactable);
    S(3).btnFront->Click();
    EXPECT_EQ(g->selectedGift, -1);
    c.Wait(0.3);
    EXPECT_TRUE(S(3).isFront) << "sending a gift does not turn the card";
    // A gift chosen and never sent still cools down; switching pages forgets it.
    c.Wait(5);
    g->Gifts[1]->Click();
    g->OpenEmotePage();
    EXPECT_EQ(g->selectedGift, -1);
    EXPECT_FALSE(g->Gifts[1]->interactable);
    S(2).btnFront->Click();
    // Seat 3 comes first, then gift 2. The later tap on seat 2 adds nothing, because the page
    // switch had dropped the choice.
    EXPECT_EQ(SentNow(), (std::vector<Bytes>{{5, 21, 3, 2}}));

    Feed({D::GAME_GIFT, 1, 3, 0});
    c.Wait(1.1);
    EXPECT_TRUE(S(3).RightFlag->active());
    EXPECT_TRUE(Has(Played(), g->audioGift));
}

TEST_F(ChatTest, CoinsCountFromTheShownNumber) {
    SeatFields me;
    me.coins = 100;
    Feed(MyInfo(me));
    g->txtCoin->text = "40";  // the bar, not the profile, is where counting starts
    // The new amount is four bytes, low byte first: 140. The count is still between 40 and 140
    // after 0.25 s and done by 0.55 s.
    Feed(Game({D::GAME_COIN, 140, 0, 0, 0}));
    c.Wait(0.25);
    const int mid = std::stoi(g->txtCoin->text);
    EXPECT_GT(mid, 40);
    EXPECT_LT(mid, 140);
    c.Wait(0.3);
    EXPECT_EQ(g->txtCoin->text, "140");
}

TEST_F(ChatTest, KeyboardSwitchesBetweenFullAndMiniChat) {
    c.gm->navigator.OpenPanel(g, false);
    c.Wait(0.3);
    c.platform->keyboardVisible = true;
    c.platform->keyboardHeight = 700;
    c.Frames(3);
    EXPECT_EQ(g->bottomFrameImage->size.x, 1080.0f);
    // The frame sits on top of the keyboard, raised by its height of 700.
    EXPECT_EQ(g->bottomFrameImage->position.y, 700.0f);
    EXPECT_FALSE(g->BottomLeft->active());
    c.platform->keyboardVisible = false;
    c.Frames(3);
    EXPECT_EQ(g->bottomFrameImage->size.x, 826.0f);
    EXPECT_TRUE(g->BottomRight->active());
    // The height is still 700, so the switch back to the wide frame has to follow visibility and
    // not a change of height.
    c.platform->keyboardVisible = true;  // the same keyboard again
    c.Frames(3);
    EXPECT_EQ(g->bottomFrameImage->size.x, 1080.0f);
}

TEST_F(ChatTest, PagesSwitchAndTheCoinBarStaysInTheInputRow) {
    g->OpenGiftPage();
    EXPECT_TRUE(g->GiftView->active());
    EXPECT_FALSE(g->ChatView->active());
    c.Wait(0.6);
    // Not over the gifts' second row, as at the page's corner.
    EXPECT_EQ(g->barCoin->position, (ui::Vec2{706, 14}));
    // Opening the page that is already open closes it and brings the chat back.
    g->OpenGiftPage();
    EXPECT_TRUE(g->ChatView->active());
    c.Wait(0.6);
    EXPECT_EQ(g->barCoin->position, (ui::Vec2{706, 14}));
    g->OpenEmotePage();
    EXPECT_TRUE(g->EmoteView->active());
    g->CloseBottomPage();
    EXPECT_TRUE(g->ChatView->active());
    EXPECT_FALSE(g->EmoteView->active());
}

TEST_F(ChatTest, EmoteFromTheServerShowsOnTheSeat) {
    Seat(0, 3);
    Played();
    // The first byte after the code is the seat; the two after it pick the emote.
    Feed({D::GAME_EMOTE, 2, 0, 1});
    EXPECT_TRUE(S(2).EmoteArea->active());
    EXPECT_TRUE(Has(Played(), g->audioEmote));
}
