#include <gtest/gtest.h>

#include <string>

#include "mumble/VoiceText.h"

using namespace mumble;

// What the game sends comes back as it was typed, whatever HTML it holds.
TEST(VoiceText, ChatSurvivesTheTripAsPlainText) {
    for (const std::string line :
         {"hello", "a < b && c > d", "<b>bold</b> {0} \"q\"", "Ünïcödé ✓", "&lt; stays literal"})
        EXPECT_EQ(DecodeChatText(EncodeChatText({line, "", ""})).message, line) << line;
    // Control characters never travel; a chat line never opens like an
    // application message.
    EXPECT_EQ(EncodeChatText({"\x1Fhi\nthere", "", ""}), " hi there");
}

TEST(VoiceText, ApplicationMessagesAreToldApartFromChat) {
    const ChatText t =
        DecodeChatText(EncodeChatText({"<Ana4:Seeking>", "MatchStatus:Seeking", "blank"}));
    EXPECT_EQ(t.applicationNamespace, "MatchStatus:Seeking");
    EXPECT_EQ(t.applicationBody, "blank");
    EXPECT_EQ(t.message, "<Ana4:Seeking>");
    EXPECT_TRUE(DecodeChatText("<b>MatchStatus:Seeking</b>").applicationNamespace.empty());
    // A forged or cut one still never shows as chat.
    EXPECT_FALSE(DecodeChatText("\x1F").applicationNamespace.empty());
    EXPECT_FALSE(DecodeChatText("\x1F\x1F\x1Fhi").applicationNamespace.empty());
}

// What other clients and a hostile server send: HTML, entities, bad bytes,
// and far too much of it.
TEST(VoiceText, ReceivedTextIsPlainAndBounded) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"<p>hi<br/>there</p>", "hi there "},
        {"&lt;b&gt; &amp; &quot;&#39;&#x263A;&nbsp;", "<b> & \"'\u263A "},
        {"&#0; &#xD800; &#99999999; &bogus; &", "    &#99999999; &bogus; &"},
        {"tab\tnew\nline", "tab new line"},
        {std::string("bad \xFF\xC3 bytes"), "bad  bytes"},
        {"<unclosed tag", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PlainText(c.in), c.out) << c.in;

    const std::string huge(5'000'000, 'x');
    EXPECT_EQ(PlainText(huge).size(), kMaxTextBytes);
    std::string accents;
    for (int i = 0; i < 600; ++i) accents += "é";
    const std::string cut = PlainText(accents);
    EXPECT_LE(cut.size(), kMaxTextBytes);
    EXPECT_EQ(cut.size() % 2, 0u);  // never half a character
    EXPECT_EQ(BoundName(std::string(1000, 'n')).size(), kMaxNameBytes);
    EXPECT_EQ(BoundName("<Ana>&4"), "<Ana>&4");
}

TEST(VoiceText, TheCommentCarriesTheAccountName) {
    EXPECT_EQ(AccountOfComment(AccountComment("Ana-11")), "Ana-11");
    EXPECT_EQ(AccountOfComment("just a comment"), "");
    EXPECT_EQ(AccountOfComment(AccountComment(std::string(500, 'a'))).size(), kMaxNameBytes);
}
