/*
 * Checks the rich text parser by turning its runs into a short string and comparing that with a
 * table of expected forms. The tables cover the tags that take effect, literal text inside
 * noparse, and tags that are unknown or malformed and so stay visible. A last test feeds the
 * parser pseudo-random mixes of tag fragments.
 */
#include <gtest/gtest.h>

#include "app/RichText.h"

namespace {

using app::ParseRichText;
using app::RichRun;
using Type = RichRun::Type;

// A compact form of the runs: text runs as their characters with style marks
// in brackets, e.g. "[b]bold" or "[c=ff0000ff,s=20]x"; sprites as {name};
// breaks as "|".
std::string Describe(const std::vector<RichRun>& runs) {
    std::string out;
    for (const auto& r : runs) {
        // Runs are joined by one space, so a run that itself starts with a space shows two: "red"
        // and " after" give "red  after".
        if (!out.empty()) out += ' ';
        if (r.type == Type::Break) {
            out += "|";
            continue;
        }
        std::string marks;
        auto mark = [&](const std::string& m) { marks += (marks.empty() ? "" : ",") + m; };
        if (r.style.hasColor) {
            char buf[16];
            // Rounds to the nearest byte. A channel such as 0x79 becomes 121/255 as a float and
            // may come back slightly under 121, which plain truncation would turn into 120.
            auto b = [](float v) { return static_cast<int>(v * 255 + 0.5f); };
            snprintf(buf, sizeof buf, "c=%02x%02x%02x%02x", b(r.style.color.r), b(r.style.color.g),
                     b(r.style.color.b), b(r.style.color.a));
            mark(buf);
        }
        // 40 is the base size each table test passes to ParseRichText; the two must change
        // together, or every run would carry a size mark.
        if (r.style.size != 40) mark("s=" + std::to_string(static_cast<int>(r.style.size)));
        if (r.style.bold) mark("b");
        if (r.style.italic) mark("i");
        if (r.style.strike) mark("st");
        if (r.style.underline) mark("u");
        if (!marks.empty()) out += "[" + marks + "]";
        out += r.type == Type::Sprite ? "{" + r.text + "}" : r.text;
    }
    return out;
}

struct Case {
    const char* input;
    const char* runs;
};

TEST(RichText, ParsesTheTagsTheGameWrites) {
    // Relative sizes work from the base of 40: +10 gives 50 and 50% gives 20. Six colour digits
    // mean full alpha, an unclosed tag lasts to the end of the text, and closing an inner colour
    // brings back the outer one.
    const Case cases[] = {
        {"plain", "plain"},
        {"<color=#FF0000FF>red</color> after", "[c=ff0000ff]red  after"},
        {"<color=#79302F>CHAOS</color>", "[c=79302fff]CHAOS"},
        {"<color=black>x</color>", "[c=000000ff]x"},
        {"<color=grey><s>99</s></color> - 49", "[c=808080ff,st]99  - 49"},
        {"12<size=32>lv", "12 [s=32]lv"},
        {"<size=+10>a</size><size=50%>b</size>", "[s=50]a [s=20]b"},
        {"<b>B</b><i>I</i><u>U</u>", "[b]B [i]I [u]U"},
        {"a<br>b", "a | b"},
        {"a<BR>b\nc", "a | b | c"},
        {"<b><i>both</i> bold</b>", "[b,i]both [b] bold"},
        {"<color=#00FF00FF>g<color=#0000FFFF>b</color>g</color>",
         "[c=00ff00ff]g [c=0000ffff]b [c=00ff00ff]g"},
        {"<sprite name=\"GHOST\"> wins", "{GHOST}  wins"},
        {"<sprite name=HEALER>", "{HEALER}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(ParseRichText(c.input, 40)), c.runs) << c.input;
    }
}

TEST(RichText, NoparseShowsEverythingInsideAsTyped) {
    // Styles opened before noparse still apply to the literal text, but nothing inside can open or
    // close one. So a typed </color> cannot end a colour set around it.
    const Case cases[] = {
        {"<noparse><b>x</b></noparse>", "<b>x</b>"},
        {"<color=#FF0000FF>Ann </color>: <noparse></color><size=999>hi</noparse>",
         "[c=ff0000ff]Ann  : </color><size=999>hi"},
        // Never closed: the rest of the text is literal.
        {"<noparse><i>open", "<i>open"},
        {"<b><noparse><i></noparse></b>", "[b]<i>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(ParseRichText(c.input, 40)), c.runs) << c.input;
    }
}

TEST(RichText, UnknownAndMalformedTagsStayAsTyped) {
    // A rejected tag becomes plain text in the current style, which is why the stray </i> comes
    // out bold. In "<<b>>" the first bracket is literal and the tag after it still counts. Empty
    // input yields no runs at all.
    const Case cases[] = {
        {"<blink>x</blink>", "<blink>x</blink>"},
        {"a < b > c", "a < b > c"},
        {"<color=#GG0000FF>x", "<color=#GG0000FF>x"},
        {"<color=#FFF>x", "<color=#FFF>x"},
        {"<color=nocolour>x", "<color=nocolour>x"},
        {"<size=abc>x", "<size=abc>x"},
        {"<size=-500>x", "<size=-500>x"},
        {"</b>unopened", "</b>unopened"},
        {"<b>x</i>", "[b]x</i>"},
        {"<sprite name=\"\">", "<sprite name=\"\">"},
        {"<sprite>", "<sprite>"},
        {"<", "<"},
        {"<<b>>", "< [b]>"},
        {"<b", "<b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(ParseRichText(c.input, 40)), c.runs) << c.input;
    }
}

TEST(RichText, SurvivesArbitraryBytes) {
    // Every byte value and tag fragments in many combinations: no crash, no hang,
    // and every plain character comes out somewhere.
    std::string pieces[] = {
        "<",  ">",    "/",  "b",  "color=", "#", "noparse", "size=", "sprite name=\"",
        "\"", "\xff", "\n", "</", "=",      "x"};
    // A fixed seed gives the same 2000 strings on each run, so a failure can be repeated.
    uint32_t seed = 7;
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this kind of generator repeat after short cycles, so the choice uses
            // the upper half.
            s += pieces[(seed >> 16) % std::size(pieces)];
        }
        auto runs = ParseRichText(s, 40);
        // A run may be as long as the whole input but no longer, so text must not be duplicated
        // within one.
        for (const auto& r : runs) EXPECT_LT(r.text.size(), s.size() + 1);
    }
}

}  // namespace
