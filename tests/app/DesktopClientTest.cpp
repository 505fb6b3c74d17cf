/*
 * Checks how the desktop client is put together from its options: which web pages may open, what
 * the rate button launches, and how the command-line options and an environment variable become
 * ClientOptions. A recording launcher stands in for the real one, so no browser starts and the
 * tests can compare the exact arguments.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/DesktopClient.h"
#include "app/DesktopMicrophone.h"
#include "app/DesktopPlatform.h"
#include "client/GameManager.h"
#include "engine/Engine.h"
#include "session/PopUpRateUs.h"
#include "voice/MicrophoneSource.h"

namespace {

using app::DesktopPlatform;

// Records each launch and reports success. The launcher points back to this object, so it must
// outlive every launch made through it.
struct Launches {
    std::vector<std::vector<std::string>> calls;
    DesktopPlatform::Launcher Fn() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return true;
        };
    }
};

TEST(DesktopClient, OnlyThePagesOfTheSettingsOpen) {
    ClientOptions client;
    client.helpCentrePageTurkish.clear();  // a page a build leaves out
    DesktopPlatform platform({});
    Launches launches;
    platform.SetLauncher(launches.Fn());
    app::AllowSettingsPages(platform, client);

    const auto pages = client.WebPages();
    // The set comparison would hide a page listed twice; the count on the list below catches that.
    EXPECT_EQ(std::set<std::string>(pages.begin(), pages.end()), platform.AllowedURLs());
    EXPECT_EQ(pages.size(), 9u);  // seven community pages, help centre, store
    for (const std::string& page :
         {client.helpCentrePage, client.storePage, client.communityPages[1]}) {
        EXPECT_TRUE(platform.OpenURL(page)) << page;
    }
    // Neither refused address may reach the launcher, so the count stays at the three pages opened
    // above.
    EXPECT_FALSE(platform.OpenURL("https://127.0.0.1/elsewhere"));
    EXPECT_FALSE(platform.OpenURL(""));
    EXPECT_EQ(launches.calls.size(), 3u);
}

TEST(DesktopClient, TheRateButtonOpensTheStorePageOfTheSettings) {
    ClientOptions client;
    client.serverPort = 1;  // nobody listens there
    client.storePage = "https://127.0.0.1/store/quorvix";
    auto platformOwned = std::make_unique<DesktopPlatform>(DesktopPlatform::Config{});
    // The engine takes ownership below; this pointer is kept to set up the platform before that.
    DesktopPlatform* platform = platformOwned.get();
    Launches launches;
    platform->SetLauncher(launches.Fn());
    app::AllowSettingsPages(*platform, client);
    engine::Backends b;
    b.platform = std::move(platformOwned);
    engine::Engine engine({}, std::move(b));
    {
        // The inner block ends the game manager before the engine it refers to.
        GameManager gm(engine, client);
        gm.popUpRateUs->SetActive(true);
        ASSERT_TRUE(gm.popUpRateUs->btnRate->Click());
    }
    // Stops the test here if nothing was launched, since the next line reads the first entry.
    ASSERT_EQ(launches.calls.size(), 1u);
    EXPECT_EQ(launches.calls[0],
              (std::vector<std::string>{"xdg-open", "https://127.0.0.1/store/quorvix"}));
}

TEST(DesktopClient, OptionsTakeTheLobbyTheVerificationAddressAndTheMicrophone) {
    const char* saved = std::getenv(app::kAdsVerifyUrlVariable);
    // Copied at once, because changing the environment may invalidate the pointer getenv gave.
    const std::string keep = saved ? saved : "";
    unsetenv(app::kAdsVerifyUrlVariable);

    app::Options window;
    window.serverHost = "127.0.0.1";
    window.serverPort = 7001;
    ClientOptions c = app::DesktopClientOptions(window);
    EXPECT_EQ(c.serverPort, 7001);
    EXPECT_TRUE(c.adsVerificationUrl.empty());  // sent nowhere by default
    EXPECT_NE(dynamic_cast<DesktopMicrophone*>(c.microphone.get()), nullptr);

    setenv(app::kAdsVerifyUrlVariable, "http://127.0.0.1:8099/ssv", 1);
    // Only `headless` is set here, so the port checked below is the default one, and no microphone
    // is created.
    app::Options headless;
    headless.headless = true;
    c = app::DesktopClientOptions(headless);
    EXPECT_EQ(c.adsVerificationUrl, "http://127.0.0.1:8099/ssv");
    EXPECT_EQ(c.serverPort, 11867);
    EXPECT_EQ(c.microphone, nullptr);

    // The client then records from a microphone with nothing to record.
    engine::Engine engine;
    // Keeps the game manager away from the default lobby port.
    c.serverPort = 1;
    GameManager gm(engine, c);
    ASSERT_NE(gm.options().microphone, nullptr);
    EXPECT_TRUE(gm.options().microphone->Devices().empty());

    // A variable that was set but empty is put back as empty; one that was missing is removed
    // again.
    if (saved) {
        setenv(app::kAdsVerifyUrlVariable, keep.c_str(), 1);
    } else {
        unsetenv(app::kAdsVerifyUrlVariable);
    }
}

}  // namespace
