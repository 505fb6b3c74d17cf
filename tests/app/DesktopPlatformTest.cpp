/*
 * Exercises the desktop platform layer without a window: opening addresses, starting programs, the
 * device id, the keyboard and clipboard, the locale names and the token sign-in. Addresses go to a
 * recording launcher, while the spawn test starts a real, harmless program. The sign-in test sets
 * environment variables of the process itself.
 */
#include <gtest/gtest.h>

#include "app/DesktopPlatform.h"
#include "app/DesktopSignIn.h"
#include "app/Options.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace {

using app::DesktopPlatform;

// Keeps the argument list of each launch, so a test can tell one argument from several.
struct Launches {
    std::vector<std::vector<std::string>> calls;
    DesktopPlatform::Launcher Fn() {
        return [this](const std::vector<std::string>& argv) {
            calls.push_back(argv);
            return true;
        };
    }
};

TEST(DesktopPlatform, OpenUrlOnlyForSettingAddressesAndAsOneArgument) {
    DesktopPlatform p({});
    Launches launches;
    p.SetLauncher(launches.Fn());
    // Full of characters a shell would act on: a semicolon, an ampersand, a command substitution,
    // backquotes, a space and quotes. It must come through unchanged.
    const std::string allowed = "https://example.org/help?a=1;b=$(id)&c=`x` 'q'";
    p.AllowURL(allowed);
    // Being on the allowed list is not enough; this entry is there to show that the scheme is
    // checked as well.
    p.AllowURL("file:///etc/passwd");

    engine::LogCapture log;
    EXPECT_FALSE(p.OpenURL("https://evil.example/"));
    EXPECT_FALSE(p.OpenURL("https://example.org/help"));  // a prefix of an allowed one is not it
    EXPECT_FALSE(p.OpenURL("file:///etc/passwd"));        // allowed, but not a web address
    EXPECT_TRUE(log.Contains("OpenURL refused"));
    // A refusal has to come before the launcher, not just return false.
    EXPECT_TRUE(launches.calls.empty());

    EXPECT_TRUE(p.OpenURL(allowed));
    ASSERT_EQ(launches.calls.size(), 1u);
    // The program itself with the address as its single argument: no shell
    // ever sees the metacharacters.
    EXPECT_EQ(launches.calls[0], (std::vector<std::string>{"xdg-open", allowed}));
}

TEST(DesktopPlatform, SpawnStartsTheProgramDirectlyWithoutAShell) {
    // `true` is a standard program that exits at once, so nothing is left running.
    EXPECT_TRUE(DesktopPlatform::SpawnDetached({"true"}));
    // A command line in one string is a program name, not something to split.
    EXPECT_FALSE(DesktopPlatform::SpawnDetached({"true; false"}));
    // An empty list names no program to start.
    EXPECT_FALSE(DesktopPlatform::SpawnDetached({}));
}

TEST(DesktopPlatform, DeviceIdIsMadeOnceAndKeptInThePreferences) {
    // Declared outside the block because it must outlive the first platform: the second one finds
    // the id here.
    engine::Prefs prefs;
    std::string id;
    {
        DesktopPlatform p({});
        p.BindPrefs(&prefs);
        id = p.DeviceUniqueIdentifier();
        // 32 lower-case hexadecimal digits, which is 128 bits written without separators.
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
        // Asking again must give the same id, not make another.
        EXPECT_EQ(p.DeviceUniqueIdentifier(), id);
    }
    EXPECT_EQ(prefs.GetString(DesktopPlatform::kDeviceIdPref), id);
    // A new object on the same preferences stands for the next start of the program.
    DesktopPlatform again({});
    again.BindPrefs(&prefs);
    EXPECT_EQ(again.DeviceUniqueIdentifier(), id);
    // Without preferences there is no stored id to find, so this platform makes a different one.
    EXPECT_NE(DesktopPlatform({}).DeviceUniqueIdentifier(), id);
}

TEST(DesktopPlatform, KeyboardAndDeviceFacts) {
    DesktopPlatform p({"Turkish", false, false});
    EXPECT_EQ(p.SystemLanguage(), "Turkish");
    EXPECT_FALSE(p.KeyboardVisible());
    // Hidden, the keyboard takes no height; shown, it takes 0.4 * 1920 = 768 units.
    EXPECT_EQ(p.KeyboardHeight(), 0);
    p.SetKeyboardVisible(true);
    EXPECT_FLOAT_EQ(p.KeyboardHeight(), 768);  // 40% of the 1920-unit canvas
    EXPECT_FALSE(p.DeviceModel().empty());
    EXPECT_FALSE(p.OperatingSystem().empty());
    p.SetClipboard("copied");
    EXPECT_EQ(p.GetClipboard(), "copied");
}

TEST(DesktopPlatform, LanguageFromLocaleByEnglishName) {
    // The table covers locales with and without an encoding suffix. "C", "POSIX" and an empty
    // locale count as English, while a language code that is not known gives "Unknown" rather than
    // English.
    const std::pair<const char*, const char*> cases[] = {
        {"de_DE.UTF-8", "German"},     {"tr_TR.UTF-8", "Turkish"},
        {"es_ES", "Spanish"},          {"en_GB.UTF-8", "English"},
        {"pt_BR.UTF-8", "Portuguese"}, {"C", "English"},
        {"POSIX", "English"},          {"", "English"},
        {"xx_YY", "Unknown"},
    };
    for (const auto& [locale, name] : cases)
        EXPECT_EQ(app::LanguageFromLocale(locale), name) << locale;
}

TEST(DesktopPlatform, SignInTakesTheTokenFromEnvironmentOrSetting) {
    // Removed so that the Google token can come only from the setting passed below; Facebook has
    // only its variable, and Apple is given neither.
    unsetenv("QUORVIX_GOOGLE_TOKEN");
    setenv("QUORVIX_FACEBOOK_TOKEN", "fb-token", 1);
    app::DesktopSignIn s({{engine::SocialProviderKind::Google, "from-setting"}});
    std::vector<engine::SignInResult> got;
    // Results are kept in the order of the calls: Google, Facebook, Apple, then Google on the
    // object without settings.
    auto keep = [&](engine::SignInResult r) { got.push_back(r); };
    s.SignIn(engine::SocialProviderKind::Google, keep);
    s.SignIn(engine::SocialProviderKind::Facebook, keep);
    s.SignIn(engine::SocialProviderKind::Apple, keep);
    app::DesktopSignIn none;
    engine::LogCapture log;
    none.SignIn(engine::SocialProviderKind::Google, keep);
    unsetenv("QUORVIX_FACEBOOK_TOKEN");
    // The count is checked without any waiting, so each sign-in must have called back before
    // SignIn returned.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(got[0].ok);
    EXPECT_EQ(got[0].token, "from-setting");
    EXPECT_EQ(got[1].token, "fb-token");
    // A provider without a token still gets its callback, with `ok` false, instead of silence.
    EXPECT_FALSE(got[2].ok);
    EXPECT_FALSE(got[3].ok);
    for (const auto& line : log.Lines()) EXPECT_EQ(line.find("from-setting"), std::string::npos);
}

}  // namespace
