/*
 * Checks how the voice options travel from the command line to the client. ParseOptions turns the
 * arguments into options or fails with a message in err, DesktopClientOptions copies them into the
 * client's settings, and UseVoiceServer then sets the voice service's maker if those settings name
 * a host. No server is contacted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesktopClient.h"
#include "app/Options.h"

namespace {

TEST(VoiceOption, TakesHostAndPortStrictlyAndReachesTheClientsSettings) {
    std::string err;
    const auto given = app::ParseOptions({"--headless", "--voice", "127.0.0.1:11900"}, err);
    ASSERT_TRUE(given) << err;
    EXPECT_EQ(given->voiceHost, "127.0.0.1");
    EXPECT_EQ(given->voicePort, 11900);
    const ClientOptions client = app::DesktopClientOptions(*given);
    EXPECT_EQ(client.voiceHost, "127.0.0.1");
    EXPECT_EQ(client.voicePort, 11900);

    // The brackets keep the address's own colons apart from the one before the port, and are
    // dropped from the host.
    const auto v6 = app::ParseOptions({"--voice", "[::1]:24000"}, err);
    ASSERT_TRUE(v6) << err;
    EXPECT_EQ(v6->voiceHost, "::1");
    EXPECT_EQ(v6->voicePort, 24000);

    // Not given: the settings' own address stays, the development server's default.
    const auto none = app::ParseOptions({"--headless"}, err);
    ASSERT_TRUE(none) << err;
    EXPECT_EQ(none->voiceHost, "");
    const ClientOptions defaults = app::DesktopClientOptions(*none);
    // Compared with fresh settings, not a written address, so the default can change without
    // touching this test.
    EXPECT_EQ(defaults.voiceHost, ClientOptions{}.voiceHost);
    EXPECT_EQ(defaults.voicePort, ClientOptions{}.voicePort);

    const std::vector<std::vector<std::string>> bad = {
        {"--voice"},
        {"--voice", ""},
        {"--voice", "host"},
        {"--voice", "host:"},
        {"--voice", ":11900"},
        {"--voice", "host:0"},
        {"--voice", "h:65536"},
        {"--voice", "h:12ab"},
        {"--voice", "a b:80"},
        {"--voice", "h:-5"},
        {"--voice", "[]:80"},
        {"--voice", "h;rm:80"},
    };
    for (const auto& args : bad) {
        // Cleared so that a message left by the previous case cannot pass for this one's.
        err.clear();
        EXPECT_FALSE(app::ParseOptions(args, err)) << args.back();
        EXPECT_FALSE(err.empty()) << args.back();
        // A missing or empty value needs some message, not this exact one. The size is asked first
        // because the first case has no args[1].
        if (args.size() > 1 && !args[1].empty()) {
            EXPECT_EQ(err, "--voice takes HOST:PORT with a port of 1 to 65535") << args.back();
        }
    }
}

// The headless client's microphone can hear a tone; the program's voice chat
// goes to the voice server of its voice address.
TEST(VoiceOption, AToneForTheHeadlessMicrophoneAndTheVoiceServerBackEnd) {
    std::string err;
    const auto tone = app::ParseOptions({"--headless", "--voice-tone", "440"}, err);
    ASSERT_TRUE(tone) << err;
    EXPECT_EQ(tone->voiceToneHz, 440.0);
    // The first case has a good number but lacks --headless; the others have it with a bad number.
    // 5 is a number, yet refused.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--voice-tone", "440"},
                                                 {"--headless", "--voice-tone", "x"},
                                                 {"--headless", "--voice-tone", "5"},
                                                 {"--headless", "--voice-tone", "440hz"},
                                                 {"--headless", "--voice-tone", "nan"}})
        EXPECT_FALSE(app::ParseOptions(args, err)) << args.back();

    ClientOptions client = app::DesktopClientOptions(*tone);
    EXPECT_FALSE(client.makeVoiceService);
    app::UseVoiceServer(client, nullptr);
    EXPECT_TRUE(client.makeVoiceService);
    ClientOptions none;
    // The default settings may name a host, so it is emptied to show that without one no maker is
    // set.
    none.voiceHost.clear();
    app::UseVoiceServer(none, nullptr);
    EXPECT_FALSE(none.makeVoiceService);
}

}  // namespace
