/*
 * Plays a rewarded advertisement on a real engine with a fake HTTP client and follows it from
 * loading to closing. The fixture's Build wires service, engine and advertisement together,
 * LoadAndShow starts a show, and Wait advances the engine's clock frame by frame, so no test
 * sleeps. The results are read from three places: the counters the notifications raise, the
 * overlay nodes on the canvas, and the addresses the HTTP client recorded. Unsigned checks and
 * strips the signature of such an address, so the rest can be compared as plain text.
 */
#include <gtest/gtest.h>

#include "app/DesktopRewardedAds.h"
#include "economy/AdCallback.h"
#include "engine/Engine.h"
#include "engine/Sha256.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "voice/AccessToken.h"

namespace {

using app::DesktopRewardedAds;
using engine::AdVerification;

// Wait and the single-frame loads both step by this amount, so half a second is 30 frames.
constexpr double kFrame = 1.0 / 60;

// `address` less its signature, when the signature is the HMAC-SHA256 under
// `key` of the query before it; empty otherwise.
std::string Unsigned(const std::string& address, const std::string& key) {
    // The query starts at the first question mark, while the signature is the last parameter,
    // hence find here and rfind below. For "v?a=1&signature=ff", q is 1 and cut is 5, so the
    // signed query is the three characters "a=1".
    const auto q = address.find('?');
    const auto cut = address.rfind("&signature=");
    if (q == std::string::npos || cut == std::string::npos || cut < q) return "";
    const std::string query = address.substr(q + 1, cut - q - 1);
    // 11 is the length of "&signature=". What follows must equal the hex digest to the last
    // character, so anything after the signature, a fragment for instance, also gives the empty
    // result.
    if (address.substr(cut + 11) != engine::ToHex(voice::HmacSha256(key, query))) return "";
    return address.substr(0, cut);
}

// An engine with the desktop advertisements and a recording HTTP client, a
// game button under where the advertisement will be, and one advertisement
// whose notifications are counted.
struct DesktopAdsTest : ::testing::Test {
    // service and http are plain pointers to objects that Build hands over to the engine inside
    // Backends. They must not be used once engine has been reset.
    DesktopRewardedAds* service = nullptr;
    engine::FakeHttp* http = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::RewardedAd> ad;
    int loaded = 0, failed = 0, earned = 0, closed = 0, gameTaps = 0;

    // The raw pointers are taken before the moves, because the unique_ptrs are empty afterwards.
    // Attach needs the finished engine and comes before the advertisement is created, since
    // loading fails on a service that is not attached.
    void Build(const std::string& verifyUrl) {
        engine::Backends b;
        auto ads = std::make_unique<DesktopRewardedAds>(verifyUrl);
        auto h = std::make_unique<engine::FakeHttp>();
        service = ads.get();
        http = h.get();
        b.ads = std::move(ads);
        b.http = std::move(h);
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{}, std::move(b));
        service->Attach(*engine);
        // The button lies under the point (540, 960) that the test hits later, so a press that got
        // through the overlay would show in gameTaps.
        auto& button = engine->canvas().Add<ui::Button>("btnGame");
        button.size = {1080, 1920};
        button.AddListener([this] { ++gameTaps; });
        ad = service->CreateRewardedAd("unit");
        ad->events.loaded = [this] { ++loaded; };
        ad->events.failedToLoad = [this](const std::string&) { ++failed; };
        ad->events.earned = [this] { ++earned; };
        ad->events.closed = [this] { ++closed; };
    }
    // The order matters: the advertisement goes first, then the service lets go of the engine
    // while both still exist, and the engine goes last. service is null when Build never ran or
    // when a test has already taken everything down itself.
    ~DesktopAdsTest() override {
        ad.reset();
        if (service) service->Detach();
        engine.reset();
    }
    void Wait(double seconds) {
        // The tiny allowance keeps rounding in the summed frame times from costing an extra frame
        // when the end falls exactly on a frame boundary.
        const double end = engine->clock().Time() + seconds - 1e-9;
        while (engine->clock().Time() < end) engine->RunFrame(kFrame);
    }
    ui::Node* Find(const std::string& path) { return engine->canvas().Find(path); }
    std::string Countdown() {
        return engine->canvas().FindAs<ui::Text>("adOverlay/txtCountdown")->text;
    }
    // A failed ASSERT in here leaves only this helper, not the test that called it. The
    // verification data is set between loading and showing, as the request made at the end of the
    // show carries it.
    void LoadAndShow(const AdVerification& data) {
        ad->Load();
        engine->RunFrame(kFrame);
        ASSERT_TRUE(ad->IsLoaded());
        ad->SetServerSideVerificationOptions(data);
        ad->Show();
    }
};

TEST_F(DesktopAdsTest, PlaysOverEverythingThenReportsAndClosesOnTheButton) {
    Build("http://127.0.0.1:8099/ssv?app=qv");
    ad->Load();
    EXPECT_FALSE(ad->IsLoaded());  // arrives on a later frame, as from a service
    engine->RunFrame(kFrame);
    ASSERT_TRUE(ad->IsLoaded());
    EXPECT_EQ(loaded, 1);
    ad->SetServerSideVerificationOptions({"acc 1", "room&id=7"});
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded());  // plays once

    ui::Node* overlay = Find("adOverlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(service->overlay(), overlay);
    EXPECT_EQ(engine->canvas().children().back().get(), overlay);
    // It takes every tap: the game underneath cannot be pressed.
    EXPECT_EQ(ui::HitTest(engine->canvas(), {540, 960}), overlay);
    EXPECT_EQ(Countdown(), "5");
    auto* close = engine->canvas().FindAs<ui::Button>("adOverlay/btnClose");
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->ActiveInTree());
    EXPECT_FALSE(close->Click());

    // A pop-up opened meanwhile goes under it.
    engine->canvas().Add<ui::Panel>("popUpLate", *engine);
    // Half a second before the end the text still reads 1, so the remaining time is rounded up.
    // Neither the reward nor the request may have happened yet.
    Wait(DesktopRewardedAds::kShowSeconds - 0.5);
    EXPECT_EQ(Countdown(), "1");
    EXPECT_EQ(engine->canvas().children().back().get(), overlay);
    EXPECT_EQ(earned, 0);
    EXPECT_TRUE(http->requested.empty());

    // 0.6 seconds on top takes the show 0.1 seconds past its end.
    Wait(0.6);
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(close->ActiveInTree());
    // The data goes into the query only, encoded: it cannot add parameters;
    // a transaction id of its own and the signature with the development key
    // follow.
    ASSERT_EQ(http->requested.size(), 1u);
    const std::string sent = Unsigned(http->requested[0], economy::kDevelopmentAdsKey);
    const std::string prefix =
        "http://127.0.0.1:8099/ssv?app=qv&user_id=acc%201&custom_data=room%26id%3D7"
        "&transaction_id=";
    ASSERT_EQ(sent.substr(0, prefix.size()), prefix) << http->requested[0];
    // The transaction id differs from run to run, so only its length of 32 characters is checked.
    EXPECT_EQ(sent.size(), prefix.size() + 32);
    EXPECT_EQ(closed, 0);

    Wait(1);  // waiting longer changes nothing
    EXPECT_EQ(earned, 1);
    EXPECT_EQ(http->requested.size(), 1u);
    EXPECT_TRUE(close->Click());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Find("adOverlay"), nullptr);
    EXPECT_EQ(service->overlay(), nullptr);
    EXPECT_EQ(gameTaps, 0);
    EXPECT_EQ(failed, 0);
}

// With an empty address the player still gets the earned notification, but no request is made and
// the overlay says that there is no reward.
TEST_F(DesktopAdsTest, WithoutAnAddressNothingLeavesTheMachineAndNothingIsCredited) {
    Build("");
    LoadAndShow({"acc-1", "wheel"});
    Wait(DesktopRewardedAds::kShowSeconds + 0.1);
    EXPECT_EQ(earned, 1);
    EXPECT_TRUE(http->requested.empty());
    EXPECT_EQ(Countdown(), "IDS_ADREWARDNONE");
}

// The end of the show says what the server answered, never a reward it did
// not credit.
TEST_F(DesktopAdsTest, TheOverlayShowsWhatTheServerCredited) {
    const struct {
        engine::HttpResponse answer;
        std::string shown;
    } cases[] = {
        {{200, "credited coins=100\n", ""}, "IDS_ADREWARDCOINS 100"},
        {{200, "credited multiplier=3\n", ""}, "IDS_ADREWARDMULTIPLIER 3"},
        {{409, "main menu reward not due yet\n", ""}, "IDS_ADREWARDNONE"},
        {{0, "", "connection refused"}, "IDS_ADREWARDNONE"},
    };
    for (const auto& c : cases) {
        Build("http://127.0.0.1:8099/ssv");
        // Answers are held back until Flush, which leaves time to see the checking text first.
        http->immediate = false;
        // Key and values are joined with spaces, so one comparison covers both the chosen text and
        // the number taken from the answer: "credited coins=100" becomes "IDS_ADREWARDCOINS 100".
        service->SetTexts([](const std::string& key, const std::vector<std::string>& values) {
            std::string out = key;
            for (const auto& v : values) out += " " + v;
            return out;
        });
        LoadAndShow({"acc-1", ""});
        Wait(DesktopRewardedAds::kShowSeconds + 0.1);
        EXPECT_EQ(Countdown(), "IDS_ADREWARDCHECKING");
        ASSERT_EQ(http->requested.size(), 1u);
        // Answers are looked up by full address, which contains a fresh transaction id. It is
        // known only once the request has been recorded, so the answer is filled in between the
        // request and Flush.
        http->responses[http->requested[0]] = c.answer;
        http->Flush();
        EXPECT_EQ(Countdown(), c.shown) << c.answer.body;
        // Each case builds its own engine, so the old one is taken down here in the destructor's
        // order. Clearing service keeps the destructor from calling Detach on a destroyed object
        // after the last case.
        ad.reset();
        service->Detach();
        service = nullptr;
        engine.reset();
    }
}

TEST_F(DesktopAdsTest, AnAnswerAfterTheOverlayClosedChangesNothing) {
    Build("http://127.0.0.1:8099/ssv");
    http->immediate = false;
    LoadAndShow({"acc-1", ""});
    Wait(DesktopRewardedAds::kShowSeconds + 0.1);
    ASSERT_TRUE(engine->canvas().FindAs<ui::Button>("adOverlay/btnClose")->Click());
    // The answer arrives when the text node it would have changed is gone. It must neither touch
    // that node nor bring the overlay back.
    http->Flush();
    EXPECT_EQ(Find("adOverlay"), nullptr);
}

TEST_F(DesktopAdsTest, OneAtATimeAndADroppedAdvertisementStillCloses) {
    Build("http://127.0.0.1:8099/ssv");
    LoadAndShow({"acc-1", "a"});
    auto second = service->CreateRewardedAd("unit");
    int secondClosed = 0;
    second->events.closed = [&] { ++secondClosed; };
    second->Load();
    engine->RunFrame(kFrame);
    second->Show();  // refused: one is on show
    // A refused Show does not use the advertisement up: it stays loaded and can be shown later.
    EXPECT_TRUE(second->IsLoaded());

    ad.reset();  // the wrapper moved on while it plays
    Wait(DesktopRewardedAds::kShowSeconds + 0.1);
    EXPECT_EQ(http->requested.size(), 1u);  // the player did watch it
    ASSERT_TRUE(engine->canvas().FindAs<ui::Button>("adOverlay/btnClose")->Click());
    EXPECT_EQ(Find("adOverlay"), nullptr);
    // The callbacks went away with the advertisement, so closing the overlay raises no count, and
    // the waiting second advertisement is not told either.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(secondClosed, 0);
}

// Without an engine there is no later frame to report on, so both the load failure and the
// Initialize callback arrive within the call itself.
TEST(DesktopAds, UnattachedLoadsFail) {
    DesktopRewardedAds service;
    auto ad = service.CreateRewardedAd("unit");
    std::string error;
    ad->events.failedToLoad = [&](const std::string& e) { error = e; };
    ad->Load();
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_FALSE(error.empty());
    bool ready = false;
    service.Initialize([&] { ready = true; });
    EXPECT_TRUE(ready);
}

// The cases cover how the parameters are joined on: a question mark is added when the base has
// none, and nothing when it already ends in "?" or "&". Letters, digits and "-_.~" stay as they
// are, other bytes are escaped one by one, so the two-byte "ç" becomes %C3%A7.
TEST(DesktopAds, VerificationAddressAddsEncodedParameters) {
    const AdVerification plain{"0f3c-A_1.b~", ""};
    const struct {
        std::string base;
        AdVerification data;
        std::string want;
    } cases[] = {
        {"http://127.0.0.1/v", plain,
         "http://127.0.0.1/v?user_id=0f3c-A_1.b~&custom_data=&transaction_id=t-1"},
        {"http://127.0.0.1/v?", plain,
         "http://127.0.0.1/v?user_id=0f3c-A_1.b~&custom_data=&transaction_id=t-1"},
        {"http://127.0.0.1/v?k=1&", plain,
         "http://127.0.0.1/v?k=1&user_id=0f3c-A_1.b~&custom_data=&transaction_id=t-1"},
        {"https://127.0.0.1/v",
         {"a/b?c#d", "\xC3\xA7 +%"},
         "https://127.0.0.1/"
         "v?user_id=a%2Fb%3Fc%23d&custom_data=%C3%A7%20%2B%25&transaction_id=t-1"},
    };
    for (const auto& c : cases) {
        const std::string signedAddress =
            DesktopRewardedAds::VerificationAddress(c.base, c.data, "t-1", "k");
        EXPECT_EQ(Unsigned(signedAddress, "k"), c.want) << signedAddress;
    }
    // A fragment stays at the end, after the signature.
    const std::string fragment =
        DesktopRewardedAds::VerificationAddress("http://127.0.0.1/v#top", plain, "t-1", "k");
    ASSERT_GT(fragment.size(), 4u);
    EXPECT_EQ(fragment.substr(fragment.size() - 4), "#top");
    // The four characters of "#top" are cut off first, because Unsigned expects the signature to
    // end the address.
    EXPECT_EQ(Unsigned(fragment.substr(0, fragment.size() - 4), "k"),
              "http://127.0.0.1/v?user_id=0f3c-A_1.b~&custom_data=&transaction_id=t-1");
}

}  // namespace
