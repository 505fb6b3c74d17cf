// The main menu's news: the list fetched over HTTP from a loopback server
// (good, empty, malformed, refused, stalled), read marks in the stored
// preferences, the unread indicator, the newest unread item opening by
// itself, and news text shown as written.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/RichText.h"
#include "devserver/Server.h"
#include "engine/Log.h"
#include "news/NewsList.h"
#include "services/LanguageManager.h"
#include "session/Screens.h"
#include "shop/ShopPanel.h"
#include "tests/news/NewsClient.h"

using newstest::HttpAnswer;
using newstest::NewsClient;
using newstest::NewsServer;

namespace {

// The last entry has the highest Id and counts as the newest; the tests rely on item 3 being the
// one that opens by itself.
const std::string kThree =
    R"({"News":[{"Id":1,"Title":"One","Content":"first"},{"Id":2,"Title":"Two","Content":"second"},)"
    R"({"Id":3,"Title":"Three","Content":"third"}]})";

// Searching backwards from position 0 can match only at the start of a line, so a line that merely
// mentions "news:" further on is not counted.
int NewsLines(const engine::LogCapture& log) {
    int n = 0;
    for (const std::string& l : log.Lines()) n += l.rfind("news:", 0) == 0 ? 1 : 0;
    return n;
}

// What a label shows of its text: the characters of its runs, a line break
// as "\n", and a picture as "[sprite]".
std::string Shown(const std::string& rich) {
    std::string out;
    for (const app::RichRun& r : app::ParseRichText(rich, 40)) {
        if (r.type == app::RichRun::Type::Break)
            out += '\n';
        else if (r.type == app::RichRun::Type::Sprite)
            out += "[sprite]";
        else
            out += r.text;
    }
    return out;
}

}  // namespace

// Each case checks four outcomes together: the rows built, whether the pop-up opens, whether a
// line is logged, and that exactly one request went out.
TEST(NewsDownload, AnswersOfALocalServer) {
    struct Case {
        const char* name;
        std::string answer;
        std::size_t rows;
        bool opensItself;
        bool logged;
    };
    // A document without a "News" list counts as empty and logs nothing, while one that cannot be
    // parsed logs a line. The refused case carries a good list under status 503, so the status
    // alone must be enough to discard it.
    const std::vector<Case> cases = {
        {"good list", HttpAnswer(200, kThree), 3, true, false},
        {"text before the document", HttpAnswer(200, "while(1);\n" + kThree), 3, true, false},
        {"empty list", HttpAnswer(200, R"({"News":[]})"), 0, false, false},
        {"no list", HttpAnswer(200, R"({"Other":1})"), 0, false, false},
        {"malformed", HttpAnswer(200, R"({"News":[{"Id":1,"Title":)"), 0, false, true},
        {"not JSON", HttpAnswer(200, "<html>busy</html>"), 0, false, true},
        {"refused", HttpAnswer(503, kThree), 0, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new server and client for each case: the first case marks item 3 as read, and the
        // second expects the same item to open by itself again.
        NewsServer server(k.answer);
        NewsClient c(server.port());
        engine::LogCapture log;
        c.gm->hooks.downloadNews();
        ASSERT_TRUE(c.PumpUntilAnswered());
        // One path also shows that building the client and opening the menu fetched nothing on
        // their own.
        EXPECT_EQ(server.Paths(), std::vector<std::string>{"/news/en-gb"});
        EXPECT_EQ(c.News().newsGO.size(), k.rows);
        EXPECT_EQ(c.Shown(), k.opensItself);
        EXPECT_EQ(NewsLines(log), k.logged ? 1 : 0);
        if (k.opensItself) {
            EXPECT_TRUE(c.News().contentPage->active());
            EXPECT_EQ(Shown(c.News().txtNewsTitle->text), "Three") << "the newest item";
            // Opening by itself counts as reading, so the mark is stored without a click.
            EXPECT_EQ(c.engine->prefs().GetInt("newsreaded3"), 1);
        }
    }
}

TEST(NewsDownload, AStalledServerIsGivenUpAndTheMenuStaysUsable) {
    auto server = std::make_unique<NewsServer>("", /*stall=*/true);
    NewsClient c(server->port());
    engine::LogCapture log;
    c.gm->hooks.downloadNews();
    // This wait runs no frames, so engine time stands still until the request has really reached
    // the server.
    ASSERT_TRUE(NewsClient::WaitRequests(*server, 1));
    // Half a second before the limit the download must still be pending and silent; one more
    // second takes it half a second past, where it must have ended with a single log line. This is
    // engine time, so the test does not sit through the real timeout.
    c.Wait(PopUpNews::kTimeoutSeconds - 0.5);
    EXPECT_TRUE(c.News().Downloading());
    EXPECT_EQ(NewsLines(log), 0);
    c.Wait(1);
    EXPECT_FALSE(c.News().Downloading());
    EXPECT_EQ(NewsLines(log), 1);
    EXPECT_FALSE(c.Shown());
    EXPECT_FALSE(c.IndicatorShown());
    // The menu answers meanwhile and after.
    c.gm->mainPanel->btnShop->Click();
    // Gives the shop panel engine time to open before the current panel is checked.
    c.Wait(0.3);
    EXPECT_EQ(c.gm->navigator.curPanel, c.gm->navigator.Panel<ShopPanel>());
    // The client closes while the server still says nothing: the transfer
    // gives up with it.
}

TEST(NewsDownload, FetchesTheListOfTheCurrentLanguage) {
    NewsServer server(HttpAnswer(200, R"({"News":[]})"));
    NewsClient c(server.port());
    // The address is built from the current language, so the change has to come before the click
    // that starts the download.
    ASSERT_TRUE(c.gm->language().ChangeCurrentLanguage("tr-tr"));
    c.gm->mainPanel->btnNews->Click();  // opening the pop-up downloads again
    EXPECT_TRUE(c.Shown());
    ASSERT_TRUE(c.PumpUntilAnswered());
    // Exactly one path, and none for en-gb: the language change itself fetched nothing for the old
    // language.
    EXPECT_EQ(server.Paths(), std::vector<std::string>{"/news/tr-tr"});
    // An empty list that the player asked for shows the pop-up with its empty text, unlike an
    // empty list fetched in the background, which opens nothing.
    EXPECT_TRUE(c.News().txtEmpty->ActiveInTree());
}

TEST(NewsDownload, TheDevelopmentServersNewsReadsInEveryLanguage) {
    devserver::Options o;
    o.port = 0;
    o.db = ":memory:";
    o.newsPort = 0;
    devserver::Server server(o);
    ASSERT_TRUE(server.Start()) << server.Error();
    // The news port is known once the server has started, so it is asked for here and not taken
    // from the options.
    NewsClient c(server.NewsPort());
    for (const char* lang : {"en-gb", "tr-tr"}) {
        SCOPED_TRACE(lang);
        ASSERT_TRUE(c.gm->language().ChangeCurrentLanguage(lang));
        // Captured anew for each language, so the count below covers this download alone.
        engine::LogCapture log;
        // In the second round the pop-up is still open from the first. Opening it is what
        // downloads, so it has to be closed before the button is clicked again.
        c.News().CloseClick();
        c.gm->mainPanel->btnNews->Click();
        ASSERT_TRUE(c.PumpUntilAnswered());
        EXPECT_EQ(NewsLines(log), 0);
        EXPECT_FALSE(c.News().newsGO.empty());
    }
    server.Stop();
}

TEST(NewsReadMarks, TheNewestReadOpensNothingButTheIndicatorShows) {
    // Item 3 is read while 1 and 2 are not, which separates the two rules: opening by itself looks
    // at the newest item, the indicator at the whole list.
    NewsClient c(0, {{"newsreaded3", 1}});
    c.Answer(kThree);
    c.gm->hooks.downloadNews();
    // The fake needs no thread, so a single frame is enough to bring the answer in.
    c.Frame();
    EXPECT_FALSE(c.Shown()) << "the last item is read: nothing opens by itself";
    EXPECT_TRUE(c.News().isUnreaded);
    EXPECT_TRUE(c.IndicatorShown());
    const auto& rows = c.News().newsGO;
    ASSERT_EQ(rows.size(), 3u);
    // Rows keep the order of the list: row 0 is item 1 and row 2 is item 3. The unread picture
    // exists only in the unread template, so its absence tells which template a row came from.
    EXPECT_NE(rows[0]->Find("imgUnread"), nullptr);
    EXPECT_EQ(rows[2]->Find("imgUnread"), nullptr) << "read rows use the read template";

    // Opening the other two marks them; the indicator goes with the last.
    c.gm->mainPanel->btnNews->Click();
    c.News().newsGO[0]->Click();
    EXPECT_EQ(Shown(c.News().txtNewsContent->text), "first");
    // Item 2 is still unread after item 1 was opened, so the indicator has to stay until the
    // second click.
    EXPECT_TRUE(c.IndicatorShown());
    c.News().btnBack->Click();
    c.News().newsGO[1]->Click();
    EXPECT_FALSE(c.IndicatorShown());
    EXPECT_EQ(c.engine->prefs().GetInt("newsreaded1"), 1);
    EXPECT_EQ(c.engine->prefs().GetInt("newsreaded2"), 1);

    // Reopened, every row is a read row.
    c.News().CloseClick();
    // Opening downloads again, and the fake still holds the same answer; the rows are then built
    // from the marks stored by the clicks above.
    c.gm->mainPanel->btnNews->Click();
    c.Frame();
    for (ui::Button* row : c.News().newsGO) EXPECT_EQ(row->Find("imgUnread"), nullptr);
    EXPECT_FALSE(c.News().isUnreaded);
}

TEST(NewsReadMarks, AtStartUpTheNewestShowsOnceTheMenuDoes) {
    NewsClient c;
    // Another panel is in front when the answer arrives, so the newest item has to wait instead of
    // covering the sign-in.
    c.gm->navigator.OpenPanel(c.gm->navigator.Panel<RegisterPanel>(), false);  // signing in
    c.Wait(0.3);
    c.Answer(kThree);
    c.gm->hooks.downloadNews();
    c.Frame();
    EXPECT_FALSE(c.Shown());
    c.gm->navigator.OpenPanel(c.gm->mainPanel, false);
    c.Wait(0.3);
    EXPECT_TRUE(c.Shown());
    EXPECT_TRUE(c.News().contentPage->ActiveInTree()) << "the item, not a fresh list";
    // Still one request: the waiting item is shown from the list already fetched, whereas a click
    // on the news button would have downloaded anew.
    EXPECT_EQ(c.fake->requested.size(), 1u);
}

TEST(NewsReadMarks, AMarkOtherThanOneIsUnread) {
    // Read means exactly 1. A stored 2 leaves the item unread, so it opens and the mark is
    // overwritten with 1.
    NewsClient c(0, {{"newsreaded3", 2}});
    c.Answer(kThree);
    c.gm->hooks.downloadNews();
    c.Frame();
    EXPECT_TRUE(c.Shown());
    EXPECT_EQ(c.engine->prefs().GetInt("newsreaded3"), 1);
}

TEST(NewsReadMarks, TheBackKeyLeavesAnItemForTheListThenTheMenu) {
    NewsClient c;
    c.Answer(kThree);
    c.gm->hooks.downloadNews();
    c.Frame();
    ASSERT_TRUE(c.News().contentPage->ActiveInTree());
    // The key takes one step at a time: from the item to the list, then from the list to the menu.
    // A frame follows each press so that its effect can be seen.
    c.engine->PressBack();
    c.Frame();
    EXPECT_TRUE(c.News().listPage->ActiveInTree());
    c.engine->PressBack();
    c.Frame();
    EXPECT_FALSE(c.Shown());
    EXPECT_EQ(c.gm->navigator.curPanel, c.gm->mainPanel);
}

TEST(NewsBadInput, IdsThatAreNotWholeNumbersNameNoPreference) {
    NewsClient c;
    // Nine of the ten entries are dropped: a word, a number in quotes, a negative, a fraction, a
    // number beyond 32 bits, a null, a missing Id, a title that is no string, and an element that
    // is no object. Item 6 remains, with no content given.
    c.Answer(R"({"News":[{"Id":"UserHash","Title":"a"},{"Id":"7","Title":"b"},)"
             R"({"Id":-4,"Title":"c"},{"Id":1.5,"Title":"d"},{"Id":99999999999,"Title":"e"},)"
             R"({"Id":null,"Title":"f"},{"Title":"g"},{"Id":5,"Title":["x"]},"text",)"
             R"({"Id":6,"Title":"kept"}]})");
    engine::LogCapture log;
    // Taken before the download so that the comparison below sees just the keys the news added,
    // not those written at start-up.
    const auto before = c.engine->prefs().All();
    c.gm->hooks.downloadNews();
    c.Frame();
    ASSERT_EQ(c.News().newsGO.size(), 1u);
    EXPECT_EQ(NewsLines(log), 1) << "one line says what was left out";
    EXPECT_EQ(Shown(c.News().txtNewsTitle->text), "kept");
    std::set<std::string> added;
    for (const auto& [k, v] : c.engine->prefs().All())
        if (!before.count(k)) added.insert(k);
    // Item 6 is marked because it opened by itself. An Id used unchecked would show up as a
    // further key, such as one ending in "UserHash".
    EXPECT_EQ(added, (std::set<std::string>{"newsreaded6"}));
}

TEST(NewsBadInput, TextIsShownAsWrittenNeverAsMarkup) {
    const std::vector<std::string> texts = {
        "<color=#FF0000FF>red</color> <size=200>big",
        "a</noparse><b>b</b>",
        "<sprite name=\"iconGem\">",
        "line one\nline two",
    };
    // Shown parses the text as a label does, so it must return the input unchanged. Markup that
    // got through would lose its tags or, for the third text, come back as "[sprite]"; the second
    // tries to end a noparse section early.
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Shown(news::Literal(t)), t);
    }
    // A control character cannot hide what follows it.
    EXPECT_EQ(Shown(news::Literal(std::string("a\0b", 3))),
              "a\xEF\xBF\xBD"
              "b");

    NewsClient c;
    // The extra pair of braces makes "News" an array holding one object, as in a served list.
    nlohmann::json doc = {{"News", {{{"Id", 1}, {"Title", texts[0]}, {"Content", texts[1]}}}}};
    c.Answer(doc.dump());
    c.gm->hooks.downloadNews();
    c.Frame();
    EXPECT_EQ(Shown(c.News().txtNewsTitle->text), texts[0]);
    EXPECT_EQ(Shown(c.News().txtNewsContent->text), texts[1]);
    // The row in the list has its own title label, so it is checked apart from the item's page.
    EXPECT_EQ(Shown(c.News().newsGO[0]->FindAs<ui::Text>("txtTitle")->text), texts[0]);
}

TEST(NewsBadInput, OverlongTextsAndListsAreCut) {
    nlohmann::json list = nlohmann::json::array();
    // 150 entries with 50 skipped leave 100 in the list. Each title is 500 bytes, long enough to
    // be cut to the byte limit.
    for (int i = 0; i < 150; ++i)
        list.push_back({{"Id", i}, {"Title", std::string(500, 'x')}, {"Content", "\xC3\xA9"}});
    news::NewsRead r = news::ReadNewsList(nlohmann::json{{"News", list}}.dump());
    ASSERT_TRUE(r.list);
    EXPECT_EQ(r.list->size(), news::kMaxItems);
    EXPECT_EQ(r.skipped, 50);
    EXPECT_EQ(r.list->front().Title.size(), news::kMaxTitleBytes);
    // A cut never splits a character.
    EXPECT_EQ(news::CutUtf8("ab\xC3\xA9", 3), "ab");
    // Shorten counts characters, where CutUtf8 above counts bytes. These are 3 characters in 4
    // bytes, so they stay whole.
    EXPECT_EQ(news::Shorten("ab\xC3\xA9", 3), "ab\xC3\xA9");
    // A fourth character exceeds the limit of 3: the first three stay and an ellipsis, the three
    // bytes at the end, takes the place of the rest.
    EXPECT_EQ(news::Shorten("ab\xC3\xA9x", 3), "ab\xC3\xA9\xE2\x80\xA6");
    // The content's view grows with a long text, so it scrolls to its end.
    const float one = news::WrappedHeight("short", 40, 820);
    // The long text has no spaces, so it reaches 60 lines only if a single word is broken across
    // lines too.
    EXPECT_GE(news::WrappedHeight(std::string(2000, 'w'), 40, 820), 60 * one);
    // Three breaks in a row give four lines, two of them empty, and the empty ones must add height
    // as well.
    EXPECT_GE(news::WrappedHeight("a\n\n\nb", 40, 820), 4 * one);
}

namespace {
// Runs one request through the client's real HTTP layer and waits (bounded)
// for its answer on the engine's thread.
std::optional<engine::HttpResponse> FetchWith(NewsClient& c, const std::string& url,
                                              const engine::HttpHeaders& headers) {
    // Stays empty if no answer comes within ten seconds, so callers assert on it before reading. A
    // refused request does fill it, with status 0 and an error text. The client must have been
    // built with a port, as the curl back end is used directly.
    std::optional<engine::HttpResponse> got;
    c.curl->GetWithHeaders(url, headers, [&](engine::HttpResponse r) { got = std::move(r); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!got && std::chrono::steady_clock::now() < end) {
        // The callback runs from the engine's frames, so they have to be pumped; a step of zero
        // keeps engine time still.
        c.engine->RunFrame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}
}  // namespace

// A request that carries the account's proof sends its headers as given, goes
// to its own address only (a redirect elsewhere is not followed, so the proof
// never reaches another host), and one whose header would break the request
// is refused before anything is sent.
TEST(HttpHeaders, GoAsGivenNeverFollowARedirectAndCannotBeBroken) {
    NewsServer server(
        "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/elsewhere\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n");
    NewsClient c(server.port());
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/replays";
    auto r = FetchWith(c, url, {{"X-Account-Id", "a1"}, {"X-Account-Hash", "h2"}});
    ASSERT_TRUE(r);
    // The 302 itself comes back. Had the redirect been followed, the result would be that of the
    // second address instead.
    EXPECT_EQ(r->status, 302);
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string sent = server.Requests()[0];
    EXPECT_NE(sent.find("GET /replays HTTP/1.1\r\n"), std::string::npos);
    // The line breaks on both sides prove that the header stands on a line of its own with exactly
    // this value.
    EXPECT_NE(sent.find("\r\nX-Account-Id: a1\r\n"), std::string::npos);
    EXPECT_NE(sent.find("\r\nX-Account-Hash: h2\r\n"), std::string::npos);

    // Four ways to spoil a header: a line break in the value that would add another header, a line
    // break in the name, a colon in the name, and an empty name.
    for (const engine::HttpHeaders& bad :
         {engine::HttpHeaders{{"X-Account-Id", "a1\r\nX-Evil: 1"}},
          engine::HttpHeaders{{"X-Account\nId", "a1"}}, engine::HttpHeaders{{"X-A:b", "a1"}},
          engine::HttpHeaders{{"", "a1"}}}) {
        auto refused = FetchWith(c, url, bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 0);
        EXPECT_FALSE(refused->error.empty());
    }
    // The one request counted is the redirected one from above.
    EXPECT_EQ(server.Requests().size(), 1u) << "nothing more was sent";
}

// A server that never answers holds its own request only: one to another
// server, made after it, is answered while the first still waits.
TEST(HttpHeaders, AStalledServerHoldsOnlyItsOwnRequest) {
    NewsServer stalled("", /*stall=*/true);
    NewsServer answering(HttpAnswer(200, "{}"));
    NewsClient c(answering.port());
    std::optional<engine::HttpResponse> first;
    c.curl->Get("http://127.0.0.1:" + std::to_string(stalled.port()) + "/news/en-gb",
                [&](engine::HttpResponse r) { first = std::move(r); });
    // Makes sure the first request is already held by its server before the second is made;
    // otherwise the second might simply have been first.
    ASSERT_TRUE(NewsClient::WaitRequests(stalled, 1));
    auto second =
        FetchWith(c, "http://127.0.0.1:" + std::to_string(answering.port()) + "/news/en-gb", {});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200);
    // The stalled server keeps the connection open until it is destroyed, so the first callback
    // has had nothing to report.
    EXPECT_FALSE(first) << "the stalled request is still waiting";
}
