/*
 * Checks the text commands that steer the client without a window, and the command-line options it
 * starts with. Most tests hand one command line to the driver and compare the JSON answer, then
 * look at the widgets or counters the command should have changed. Others give a driver a whole
 * script as a stream and compare the lines it writes back. Time is the engine's virtual clock,
 * which moves only as commands run frames, so waits of seconds can be checked by frame counts. The
 * last tests change environment variables of the process and put back saved values when they end.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTest.h"
#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Window.h"
#include "client/GameManager.h"
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"

namespace {

using nlohmann::json;

// A small screen: a menu with buttons in every state, a label, a text input,
// a drop-down and a toggle.
class DriverTest : public ::testing::Test {
  protected:
    DriverTest() : driver(engine, in, out, apptest::TestFonts()) {
        auto& menu = engine.canvas().Add<ui::Node>("menu");
        menu.size = {1080, 1920};
        // The sprite, colour and position given to this button are the values that the `get` test
        // reads back.
        play = &menu.Add<ui::Button>("btnPlay", "buttons/play");
        play->AddListener([this] { ++clicks; });
        play->color = ui::Color::FromBytes(10, 20, 30, 255);
        play->position = {5, -7};
        off = &menu.Add<ui::Button>("btnOff");
        off->interactable = false;
        // It shares the counter with btnPlay, so a press that wrongly reached the disabled button
        // would be noticed in `clicks`.
        off->AddListener([this] { ++clicks; });
        hidden = &menu.Add<ui::Button>("btnHidden");
        // It starts hidden and without a listener; tests that need to count its presses add their
        // own.
        hidden->SetActive(false);
        title = &menu.Add<ui::Text>("title", "<b>Hi</b>");
        name = &menu.Add<ui::TextInput>("txtName");
        name->onSubmit = [this](const std::string& t) { submitted.push_back(t); };
        lang = &menu.Add<ui::Dropdown>("lang");
        // Two options make 0 and 1 the valid choices, so 2 is the first index out of range.
        lang->options = {{"English", ""}, {"Türkçe", ""}};
        lang->onValueChanged = [this](int v) { chosen = v; };
        toggle = &menu.Add<ui::Toggle>("tgl");
    }

    // Runs one command directly, past the input and output streams, which only Run() of a driver
    // uses in these tests.
    json Run(const std::string& line) { return driver.Execute(line); }
    // Gives the error text, or an empty string when the command succeeded. Tests that care only
    // that a command fails compare it with "".
    std::string ErrorOf(const std::string& line) {
        json j = Run(line);
        return j.contains("error") ? j["error"].get<std::string>() : "";
    }

    // Members are built in the order declared, and the driver's constructor is handed the engine,
    // both streams and the fonts, so the first three must stay above it.
    engine::Engine engine;
    std::istringstream in;
    std::ostringstream out;
    app::HeadlessDriver driver;
    ui::Button *play, *off, *hidden;
    ui::Text* title;
    ui::TextInput* name;
    ui::Dropdown* lang;
    ui::Toggle* toggle;
    int clicks = 0;
    // No option has the index -1, so this value means that the drop-down has not reported a
    // choice.
    int chosen = -1;
    std::vector<std::string> submitted;
};

TEST_F(DriverTest, ActionsAnswerOkAndFailuresSayWhy) {
    EXPECT_EQ(Run("tap menu/btnPlay"), json({{"ok", true}}));
    EXPECT_EQ(clicks, 1);

    // Each command is paired with its exact error. The cases run from a node that is absent,
    // hidden, disabled or of the wrong kind to arguments that are absent or unusable. "nan" is
    // worth its own case because the C library's number parsing accepts it, while a wait must not.
    const std::pair<const char*, const char*> failures[] = {
        {"tap menu/nothing", "no node at menu/nothing"},
        {"tap menu/btnHidden", "menu/btnHidden is not active"},
        {"tap menu/btnOff", "menu/btnOff is not interactable"},
        {"tap menu/title", "menu/title is a Text, not something to tap"},
        {"tap", "tap: missing path"},
        {"type menu/title x", "menu/title is not a text input"},
        {"select menu/lang 2", "select: option out of range"},
        {"select menu/lang -1", "select: option out of range"},
        {"select menu/txtName 0", "menu/txtName is not a drop-down"},
        {"frames many", "frames: expected a count"},
        {"frames -1", "frames: expected a count"},
        {"wait nan", "wait: expected seconds"},
        {"pace -1", "pace: expected seconds"},
        {"key home", "key: only 'back' is known"},
        {"get menu/none", "no node at menu/none"},
        {"pref", "pref: missing key"},
        {"screenshot", "screenshot: missing file"},
        {"launch rockets", "unknown command: launch"},
    };
    for (const auto& [line, error] : failures) EXPECT_EQ(ErrorOf(line), error) << line;
    EXPECT_EQ(clicks, 1);  // nothing else was clicked along the way

    hidden->SetActive(true);
    // The step of 10 sets this button's presses apart from the others' in the shared counter. The
    // button itself is now active, so the refusal below comes from its parent alone.
    hidden->AddListener([this] { clicks += 10; });
    engine.canvas().Child("menu")->SetActive(false);
    EXPECT_EQ(ErrorOf("tap menu/btnHidden"), "menu/btnHidden is not active");  // inactive parent
    EXPECT_EQ(clicks, 1);
}

TEST_F(DriverTest, TypeSubmitSelectAndToggle) {
    // The text is everything after the path, so the double space inside it survives. Quotes are
    // needed for spaces at either end, and no text at all empties the field, as the next cases
    // show.
    EXPECT_EQ(Run("type menu/txtName Ada  Lovelace"), json({{"ok", true}}));
    EXPECT_EQ(name->text(), "Ada  Lovelace");
    Run("submit menu/txtName");
    EXPECT_EQ(submitted, std::vector<std::string>{"Ada  Lovelace"});
    Run(R"(type menu/txtName "  padded ")");
    EXPECT_EQ(name->text(), "  padded ");
    Run("type menu/txtName");
    EXPECT_EQ(name->text(), "");

    EXPECT_EQ(Run("select menu/lang 1"), json({{"ok", true}}));
    // The choice must also reach the widget's listener, as it would when a player picks it.
    EXPECT_EQ(chosen, 1);
    // For a drop-down, `text` is the label of the option now chosen.
    EXPECT_EQ(Run("get menu/lang")["text"], "Türkçe");
    Run("tap menu/tgl");
    EXPECT_TRUE(toggle->isOn());
    name->interactable = false;
    EXPECT_EQ(ErrorOf("type menu/txtName x"), "menu/txtName is not interactable");
}

TEST_F(DriverTest, GetPrintsTheFieldsThatApply) {
    json b = Run("get menu/btnPlay");
    EXPECT_EQ(b["path"], "menu/btnPlay");
    EXPECT_EQ(b["name"], "btnPlay");
    EXPECT_EQ(b["kind"], "Button");
    EXPECT_EQ(b["active"], true);
    EXPECT_EQ(b["activeInTree"], true);
    EXPECT_EQ(b["interactable"], true);
    EXPECT_EQ(b["sprite"], "buttons/play");
    // Colours are answered as bytes from 0 to 255, so the values given to FromBytes come back
    // unchanged.
    EXPECT_EQ(b["color"], json({10, 20, 30, 255}));
    EXPECT_EQ(b["position"], json({5.0, -7.0}));
    EXPECT_EQ(b["scale"], json({1.0, 1.0}));
    EXPECT_EQ(b["fill"], 1.0);
    EXPECT_EQ(b["rotation"], 0.0);
    // A field that does not apply is left out rather than sent as null or empty. Children belong
    // to `dump` and are not part of `get`.
    EXPECT_FALSE(b.contains("text"));
    EXPECT_FALSE(b.contains("children"));

    json t = Run("get menu/title");
    EXPECT_EQ(t["text"], "<b>Hi</b>");  // the raw rich text, as the game wrote it
    EXPECT_FALSE(t.contains("interactable"));
    EXPECT_FALSE(t.contains("sprite"));

    // The node's own flag and its state in the tree are made to differ: it is switched on, but its
    // parent is off.
    hidden->SetActive(true);
    engine.canvas().Child("menu")->SetActive(false);
    json h = Run("get menu/btnHidden");
    EXPECT_EQ(h["active"], true);
    EXPECT_EQ(h["activeInTree"], false);
}

TEST_F(DriverTest, DumpListsTheSubtreeInOrder) {
    // Children come in the order they were added, so this list must follow the fixture's
    // constructor whenever a widget is added there.
    json d = Run("dump menu");
    ASSERT_TRUE(d["children"].is_array());
    std::vector<std::string> names;
    for (const auto& c : d["children"]) names.push_back(c["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"btnPlay", "btnOff", "btnHidden", "title", "txtName",
                                               "lang", "tgl"}));
    EXPECT_EQ(d["children"][2]["active"], false);  // inactive nodes are listed too
    // A node without children still carries the field, as an empty list.
    EXPECT_TRUE(d["children"][0]["children"].empty());
    // Without a path the dump starts at the canvas, so the menu appears one level down.
    json root = Run("dump");
    EXPECT_EQ(root["children"][0]["name"], "menu");
}

TEST_F(DriverTest, PrefsAndPlayedSounds) {
    // A key that was not set is answered with null and is not an error. Set values keep their
    // type, a string or a number.
    EXPECT_EQ(Run("pref UserID"), json({{"key", "UserID"}, {"value", nullptr}}));
    engine.prefs().SetString("UserID", "abc");
    engine.prefs().SetInt("isSoundOpen", 1);
    EXPECT_EQ(Run("pref UserID")["value"], "abc");
    EXPECT_EQ(Run("pref isSoundOpen")["value"], 1);

    EXPECT_EQ(Run("played"), json({{"played", json::array()}}));
    engine::AudioSource src(engine.audio());
    src.PlayOneShot("click");
    src.clip = "music";
    src.Play();
    // Both ways of playing are recorded, in order. Reading the list empties it, so the same
    // command straight afterwards answers with nothing.
    EXPECT_EQ(Run("played"), json({{"played", {"click", "music"}}}));
    EXPECT_EQ(Run("played"), json({{"played", json::array()}}));
}

TEST_F(DriverTest, FramesWaitAndBackKeyRunTheVirtualClock) {
    int backFrames = 0;
    // The hook counts the frames in which the back key is seen as down. It refers to a local
    // variable, so it has to be removed before the test body ends, because the engine lives on
    // until the fixture is destroyed.
    engine.AddUpdate(this, [&](double) { backFrames += engine.BackKeyDown() ? 1 : 0; });
    uint64_t start = engine.FrameCount();
    Run("frames 3");
    EXPECT_EQ(engine.FrameCount() - start, 3u);
    double t = engine.clock().Time();
    Run("wait 0.5");
    EXPECT_NEAR(engine.clock().Time() - t, 0.5, 1e-9);
    Run("wait 0");
    // The 3 frames asked for and 30 for the half second make 33, at 60 frames a second. The wait
    // of 0 adds none.
    EXPECT_EQ(engine.FrameCount() - start, 33u);
    Run("key back");
    // Two frames run so that the second can show the key released again.
    Run("frames 2");
    EXPECT_EQ(backFrames, 1);  // held for exactly one frame
    // As a wait, paced to real time where pacing is on (off here).
    driver.realTimePacing = false;
    t = engine.clock().Time();
    Run("pace 0.25");
    EXPECT_NEAR(engine.clock().Time() - t, 0.25, 1e-9);
    engine.RemoveHooks(this);
}

TEST_F(DriverTest, UntilRunsFramesTillTheNodeShowsOrTheLimit) {
    driver.realTimePacing = false;
    // The node appears after 2 s of the 5 s allowed, so the elapsed time tells whether the command
    // stopped at the node or ran to its limit. The tolerance of 0.05 s is three frames.
    engine.routines().After(2.0, [this] { hidden->SetActive(true); });
    const double t = engine.clock().Time();
    EXPECT_EQ(Run("until menu/btnHidden 5"), json({{"ok", true}}));
    EXPECT_NEAR(engine.clock().Time() - t, 2.0, 0.05);
    EXPECT_EQ(Run("until menu/btnHidden"), json({{"ok", true}}));  // already shown: no frame
    // A node that does not come is an error once the limit has passed. The other two lack the path
    // or give a limit that is not a number.
    EXPECT_NE(ErrorOf("until menu/nothing 0.5"), "");
    EXPECT_NE(ErrorOf("until"), "");
    EXPECT_NE(ErrorOf("until menu/btnPlay soon"), "");
}

TEST_F(DriverTest, UntilTextWaitsForTheTextBelowTheNodeAndShowOpensANode) {
    driver.realTimePacing = false;
    auto& caption = play->Add<ui::Text>("caption", "Wait");
    engine.routines().After(1.0, [&] { caption.text = "Night falls"; });
    engine.routines().After(2.0, [this] { title->text = "Ghost, choose"; });
    // Both timers and both measurements count from this one moment. The first command uses up 1 s,
    // so the second waits only one more and ends at 2 s in all.
    const double t = engine.clock().Time();
    // A button's caption counts as its text.
    EXPECT_EQ(Run("untiltext menu/btnPlay 5 Night falls"), json({{"ok", true}}));
    EXPECT_NEAR(engine.clock().Time() - t, 1.0, 0.05);
    EXPECT_EQ(Run("untiltext menu/title 5 Ghost, choose"), json({{"ok", true}}));
    EXPECT_NEAR(engine.clock().Time() - t, 2.0, 0.05);
    // A hidden node's text does not count, nor does a text that never comes.
    hidden->Add<ui::Text>("caption", "Here");
    // These fail for different reasons: the text sits under a hidden node, it does not come in
    // time, no text is given, or the limit is not a number.
    EXPECT_NE(ErrorOf("untiltext menu/btnHidden 0.5 Here"), "");
    EXPECT_NE(ErrorOf("untiltext menu/title 0.5 Healer"), "");
    EXPECT_NE(ErrorOf("untiltext menu/title 5"), "");
    EXPECT_NE(ErrorOf("untiltext menu/title soon Ghost"), "");

    EXPECT_EQ(Run("show menu/btnHidden"), json({{"ok", true}}));
    EXPECT_TRUE(hidden->ActiveInTree());
    // With a limit of 0 the command still looks once, so a text that is already there is found.
    EXPECT_EQ(Run("untiltext menu/btnHidden 0 Here"), json({{"ok", true}}));
    EXPECT_NE(ErrorOf("show menu/nothing"), "");
}

// The standing taps press the first listed button that can be pressed, one
// press every half second, while any command runs frames; a later node in the
// list waits its turn, a node built later is pressed once it exists, and
// `taps` alone stops them.
TEST_F(DriverTest, StandingTapsPressTheFirstPressableButtonWhileFramesRun) {
    int hiddenClicks = 0;
    hidden->AddListener([&] { ++hiddenClicks; });
    // The order of the list is the priority. At first the late button does not exist, btnOff is
    // disabled and btnHidden is hidden, which leaves the last name.
    EXPECT_EQ(Run("taps menu/late menu/btnOff menu/btnHidden menu/btnPlay"), json({{"ok", true}}));
    // A little over a second takes in two presses half a second apart and leaves room for rounding
    // at the second one.
    Run("wait 1.01");
    EXPECT_EQ(clicks, 2);  // btnOff is not interactable, btnHidden not shown: btnPlay
    hidden->SetActive(true);
    Run("wait 1");
    EXPECT_EQ(hiddenClicks, 2);
    // btnHidden stands before btnPlay in the list, so once shown it takes both presses of this
    // second and the count here stays at 2.
    EXPECT_EQ(clicks, 2);
    int lateClicks = 0;
    auto& late = engine.canvas().Find("menu")->Add<ui::Button>("late");
    late.AddListener([&] { ++lateClicks; });
    // Thirty frames are half a second, the time of one press, and it goes to the new button
    // because that is first in the list.
    Run("frames 30");
    EXPECT_EQ(lateClicks, 1);
    // waittext runs frames, so the taps go on meanwhile.
    engine.routines().After(2.0, [this] { title->text = "Cosmos wins!"; });
    // Part of a text is enough: "wins!" is found in "Cosmos wins!". The text comes after 2 s,
    // which adds four presses to the one before and makes 5.
    EXPECT_EQ(Run("waittext menu/title 5 wins!"), json({{"ok", true}}));
    EXPECT_EQ(lateClicks, 5);
    // This wait fails, but it runs its half second first, and the sixth press counted below falls
    // in it.
    EXPECT_NE(ErrorOf("waittext menu/title 0.5 Chaos"), "");
    EXPECT_EQ(Run("taps"), json({{"ok", true}}));
    // Had the taps gone on, these 2 s would have added four more presses.
    Run("wait 2");
    EXPECT_EQ(lateClicks, 6);
    EXPECT_EQ(hiddenClicks, 2);
}

TEST_F(DriverTest, TheExitButtonEndsTheRunAfterItsAnswer) {
    play->AddListener([this] { engine.platform().Quit(); });
    std::istringstream script("tap menu/btnPlay\ntap menu/btnPlay\n");
    std::ostringstream answers;
    // A second driver works on the same engine with streams of its own, so its answers can be
    // compared as a whole.
    app::HeadlessDriver d(engine, script, answers);
    // The tap that asks to quit is still answered. The run ends before the next line is carried
    // out.
    d.Run();
    EXPECT_EQ(answers.str(), "{\"ok\":true}\n");
    EXPECT_EQ(clicks, 1);  // the second tap never ran
}

TEST_F(DriverTest, RunAnswersEachCommandOnOneLineAndStopsAtQuit) {
    // The comment and the blank line get no answer, and the carriage return is not taken as part
    // of the path. That leaves four answers: for frames, the unknown command, the tap and quit
    // itself.
    std::istringstream script(
        "# a comment\n\nframes 1\nbogus\ntap menu/btnPlay\r\nquit\ntap menu/btnPlay\n");
    std::ostringstream answers;
    app::HeadlessDriver d(engine, script, answers);
    d.Run();
    EXPECT_EQ(
        answers.str(),
        "{\"ok\":true}\n{\"error\":\"unknown command: bogus\"}\n{\"ok\":true}\n{\"ok\":true}\n");
    EXPECT_EQ(clicks, 1);  // the tap after quit never ran

    std::istringstream eof("tap menu/btnPlay");  // no newline, then end of input
    std::ostringstream more;
    app::HeadlessDriver d2(engine, eof, more);
    // A last line without a line break is still carried out, and the end of the input ends the run
    // as quit does. The counter goes on from the first driver, so this tap makes it 2.
    d2.Run();
    EXPECT_EQ(more.str(), "{\"ok\":true}\n");
    EXPECT_EQ(clicks, 2);
}

TEST_F(DriverTest, AnExceptionFromTheClientIsAnErrorAndTheDriverGoesOn) {
    // The fixture's counting listener goes first, so the press does nothing but throw.
    play->RemoveAllListeners();
    play->AddListener([] { throw std::runtime_error("boom"); });
    std::istringstream script("tap menu/btnPlay\nframes 1\n");
    std::ostringstream answers;
    app::HeadlessDriver d(engine, script, answers);
    d.Run();
    // The message follows "exception: " as that command's answer, and the next command is answered
    // as usual.
    EXPECT_EQ(answers.str(), "{\"error\":\"exception: boom\"}\n{\"ok\":true}\n");
}

TEST_F(DriverTest, ScreenshotWritesAPng) {
    auto path = std::filesystem::temp_directory_path() / "qv_driver_shot.png";
    EXPECT_EQ(Run("screenshot " + path.string()), json({{"ok", true}}));
    SDL_Surface* png = IMG_Load(path.string().c_str());
    ASSERT_NE(png, nullptr);
    // The picture has the size of the canvas, one pixel for each unit.
    EXPECT_EQ(png->w, 1080);
    EXPECT_EQ(png->h, 1920);
    SDL_FreeSurface(png);
    std::filesystem::remove(path);
    // A file that cannot be written is reported as an error. Only part of the message is compared.
    EXPECT_NE(ErrorOf("screenshot /no/such/folder/x.png").find("cannot write"), std::string::npos);
}

TEST(DriverClient, FreshClientWithEmptyPreferencesShowsRegistration) {
    engine::Engine engine;  // preferences in memory, empty
    // The engine is declared first and so outlives both the game and the driver that are built on
    // it.
    GameManager gm(engine, ClientOptions{});
    std::istringstream in;
    std::ostringstream out;
    app::HeadlessDriver driver(engine, in, out);
    // The game gets half a second of virtual time to bring up its first screen. No fonts are
    // passed, since nothing is drawn here.
    driver.Execute("frames 30");
    json j = driver.Execute("get registerPanel");
    EXPECT_EQ(j["activeInTree"], true);
    EXPECT_EQ(j["kind"], "Panel");
}

TEST(DriverOptions, ParsesTheCommandLine) {
    std::string err;
    auto o = app::ParseOptions({"--headless", "--script", "s.txt", "--prefs", "p.json", "--server",
                                "127.0.0.1:7000", "--content", "c", "--lang", "German", "--seed",
                                "42", "--font", "f.ttf", "--renderer", "software"},
                               err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_EQ(o->prefsPath, "p.json");
    EXPECT_EQ(o->serverHost, "127.0.0.1");
    EXPECT_EQ(o->serverPort, 7000);
    EXPECT_EQ(o->contentDir, "c");
    EXPECT_EQ(o->language, "German");
    EXPECT_EQ(o->seed, 42u);
    EXPECT_EQ(o->font, "f.ttf");
    EXPECT_EQ(o->renderer, app::RendererChoice::Software);
    // An empty command line is valid, and the renderer is then left to be chosen automatically.
    EXPECT_EQ(app::ParseOptions({}, err)->renderer, app::RendererChoice::Auto);
    // The brackets keep the address's own colons apart from the one before the port, and are
    // dropped from the host.
    auto v6 = app::ParseOptions({"--server", "[::1]:11867"}, err);
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->serverHost, "::1");

    // Each entry is a whole command line that must be refused. Ports have to lie between 1 and
    // 65535, which rules out 0 and 70000. A language goes by its name, such as "German" above, not
    // by a locale code. Options that take a value are also tried without one.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--server", "host"},
        {"--server", "host:0"},
        {"--server", "host:70000"},
        {"--server", ":80"},
        {"--server", "a b:80"},
        {"--seed", "x"},
        {"--seed"},
        {"--prefs"},
        {"--lang", "de_DE"},
        {"--renderer", "vulkan"},
        {"--renderer"},
    };
    // The number of arguments in the message tells "--seed" with a bad value from "--seed" with
    // none.
    for (const auto& args : bad)
        EXPECT_FALSE(app::ParseOptions(args, err)) << args[0] << " " << args.size();
}

TEST(DriverOptions, TheWindowDrawsInSoftwareWhereThereIsNoGraphicsDevice) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qv-dri-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The value is copied because the pointer from getenv may no longer be good once the
    // environment changes. The variable is then cleared so that the first checks depend on the
    // folder alone.
    const std::string saved =
        getenv("LIBGL_ALWAYS_SOFTWARE") ? getenv("LIBGL_ALWAYS_SOFTWARE") : "";
    unsetenv("LIBGL_ALWAYS_SOFTWARE");
    using app::RendererChoice;
    EXPECT_TRUE(app::DrawsInSoftware(RendererChoice::Auto, dir.string()));  // no folder at all
    fs::create_directories(dir / "by-path");
    // The folder now exists, but it holds only a subfolder and no device.
    EXPECT_TRUE(app::DrawsInSoftware(RendererChoice::Auto, dir.string()));
    // An ordinary file with a render device's name is enough for the check, so the test needs no
    // graphics hardware.
    std::ofstream(dir / "renderD128").put('\n');
    EXPECT_FALSE(app::DrawsInSoftware(RendererChoice::Auto, dir.string()));
    EXPECT_TRUE(app::DrawsInSoftware(RendererChoice::Software, dir.string()));
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    EXPECT_TRUE(app::DrawsInSoftware(RendererChoice::Auto, dir.string()));
    // An explicit choice of the graphics device wins over the variable, which matters only when
    // the choice is automatic.
    EXPECT_FALSE(app::DrawsInSoftware(RendererChoice::Gpu, dir.string()));
    // The variable's value counts, not just its presence: "0" does not ask for software.
    setenv("LIBGL_ALWAYS_SOFTWARE", "0", 1);
    EXPECT_FALSE(app::DrawsInSoftware(RendererChoice::Auto, dir.string()));
    if (saved.empty())
        unsetenv("LIBGL_ALWAYS_SOFTWARE");
    else
        setenv("LIBGL_ALWAYS_SOFTWARE", saved.c_str(), 1);
    fs::remove_all(dir);
}

TEST(DriverOptions, DefaultPreferencesLiveInTheUsersDataFolder) {
    std::string saveXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string saveHome = getenv("HOME") ? getenv("HOME") : "";
    std::string saveLang = getenv("LANG") ? getenv("LANG") : "";
    // XDG_DATA_HOME is used when it is set. Without it the path falls back to .local/share under
    // HOME, as the XDG convention has it.
    setenv("XDG_DATA_HOME", "/data/x", 1);
    EXPECT_EQ(app::DefaultPrefsPath(), "/data/x/quorvix/prefs.json");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(app::DefaultPrefsPath(), "/home/u/.local/share/quorvix/prefs.json");
    setenv("LANG", "tr_TR.UTF-8", 1);
    // Under POSIX, LC_ALL and LC_MESSAGES both outrank LANG, so either of them could hide the
    // Turkish setting made here.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    std::string err;
    EXPECT_EQ(app::ParseOptions({}, err)->language, "Turkish");
    if (saveXdg.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", saveXdg.c_str(), 1);
    setenv("HOME", saveHome.c_str(), 1);
    setenv("LANG", saveLang.c_str(), 1);
}

}  // namespace
