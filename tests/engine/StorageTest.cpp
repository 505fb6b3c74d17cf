// Stored preferences, content resources and audio sources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of its statement, so the data is in the file when this
// returns.
void WriteFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrefsStore, RoundTripKeepsTheThreeTypesApart) {
    TempDir dir;
    const std::string path = dir / "nested/dir/prefs.json";  // parent made on save
    {
        engine::Prefs p(path);
        // A file that does not exist yet is an ordinary first start, so Load succeeds with nothing
        // in it.
        EXPECT_TRUE(p.Load());
        p.SetInt("isMusicOpen", 1);
        // A whole-numbered float is the hard case: written as a plain 1 it would come back as an
        // int and GetFloat would return its default.
        p.SetFloat("volume", 1.0f);
        p.SetFloat("ratio", 0.1f);
        p.SetString("UserID", "3f2a-ü");
        // Text that looks like a number has to stay a string, as the GetInt check below shows.
        p.SetString("number", "42");
        EXPECT_TRUE(p.Dirty());
        ASSERT_TRUE(p.Save());
        EXPECT_FALSE(p.Dirty());
    }
    // A second object on the same path, so the values can only have come from the file.
    engine::Prefs q(path);
    ASSERT_TRUE(q.Load());
    EXPECT_EQ(q.All().size(), 5u);
    EXPECT_EQ(q.GetInt("isMusicOpen"), 1);
    EXPECT_EQ(q.GetFloat("volume"), 1.0f);
    EXPECT_EQ(q.GetFloat("ratio"), 0.1f);
    EXPECT_EQ(q.GetString("UserID"), "3f2a-ü");
    // A value of another type is not the asked-for type: the default comes back.
    EXPECT_EQ(q.GetInt("volume", -1), -1);
    EXPECT_EQ(q.GetFloat("isMusicOpen", -1), -1);
    EXPECT_EQ(q.GetInt("number", -1), -1);
    EXPECT_EQ(q.GetString("missing", "def"), "def");

    q.DeleteKey("UserID");
    EXPECT_FALSE(q.HasKey("UserID"));
    q.DeleteAll();
    EXPECT_TRUE(q.All().empty());
}

TEST(PrefsStore, SaveIsAtomicAndOwnerOnly) {
    TempDir dir;
    const std::string path = dir / "prefs.json";
    // A temporary file left behind by a crash, readable by everyone.
    WriteFile(path + ".tmp", "junk");
    ::chmod((path + ".tmp").c_str(), 0644);

    engine::Prefs p(path);
    p.SetString("k", "v");
    ASSERT_TRUE(p.Save());
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The leftover file had mode 0644. The saved file must not inherit it, so the mode cannot
    // depend on what was there before.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An unwritable destination: false, logged, nothing thrown, old file kept.
    engine::LogCapture capture;
    // The parent of this path is a regular file, so neither the folder nor the file can be
    // created.
    engine::Prefs blocked((dir.path() / "prefs.json" / "inside").string());
    blocked.SetInt("x", 1);
    EXPECT_FALSE(blocked.Save());
    EXPECT_FALSE(capture.Lines().empty());
    EXPECT_NE(ReadFile(path).find("\"k\""), std::string::npos);
}

TEST(PrefsStore, CorruptFileIsSetAsideAndTreatedAsEmpty) {
    // Three ways to be unusable: JSON that is cut off, JSON that is valid but not an object, and
    // bytes that are not JSON at all.
    for (const char* content : {"{\"UserID\": \"abc\"", "[1, 2, 3]", "\x01\x02garbage"}) {
        TempDir dir;
        const std::string path = dir / "prefs.json";
        WriteFile(path, content);
        engine::LogCapture capture;
        engine::Prefs p(path);
        EXPECT_FALSE(p.Load()) << content;
        EXPECT_TRUE(p.All().empty());
        EXPECT_TRUE(capture.Contains("prefs.json"));
        EXPECT_FALSE(fs::exists(path));
        // The content survives byte for byte under the new name, so nothing is lost when the next
        // Save writes a fresh file.
        EXPECT_EQ(ReadFile(path + ".corrupt"), content);
        // And the client goes on with a fresh file.
        p.SetInt("a", 1);
        EXPECT_TRUE(p.Save());
    }
}

TEST(PrefsStore, OddValuesAreSkippedNotFatal) {
    TempDir dir;
    const std::string path = dir / "prefs.json";
    WriteFile(path, R"({"ok": 5, "flag": true, "big": 99999999999, "nested": {"a": 1},
                        "huge": 1e300, "tiny": -1e39, "half": 0.5})");
    engine::LogCapture capture;
    engine::Prefs p(path);
    EXPECT_TRUE(p.Load());
    // "ok" and "half" remain. The boolean and the nested object are not stored types, 99999999999
    // does not fit a 32-bit int, and the two large floats lie outside float's range of about
    // 3.4e38.
    EXPECT_EQ(p.All().size(), 2u);
    EXPECT_EQ(p.GetInt("ok"), 5);
    // A float beyond float's range would be kept as infinity and saved as null.
    EXPECT_FALSE(p.HasKey("huge"));
    EXPECT_FALSE(p.HasKey("tiny"));
    EXPECT_FLOAT_EQ(p.GetFloat("half"), 0.5f);
}

TEST(PrefsStore, WithoutAPathLivesInMemory) {
    engine::Prefs p;
    p.SetInt("a", 1);
    // With no path there is nowhere to write, which counts as success. Load then resets to an
    // empty store, so the value is gone.
    EXPECT_TRUE(p.Save());
    EXPECT_TRUE(p.Load());
    EXPECT_FALSE(p.HasKey("a"));
}

// ---- resources

struct ResourcesFixture : ::testing::Test {
    TempDir dir;
    fs::path content = dir.path() / "content";
    // The content folder does not exist yet at this point, because members are built before the
    // constructor body writes the files. Resources must therefore look at the disk when it is
    // asked, not when it is built.
    engine::Resources res{content};
    ResourcesFixture() {
        WriteFile(content / "Language/tr-tr.txt", "IDS_OK=Tamam");
        WriteFile(content / "Language/en-gb.txt", "IDS_OK=OK");
        WriteFile(content / "Language/notes.md", "not a text resource");
        WriteFile(content / "BlackList.txt", "badword");
        WriteFile(content / "sprites/mask_1.png", "png");
        WriteFile(dir.path() / "secret.txt", "outside");
    }
};
using ResourcesTest = ResourcesFixture;

TEST_F(ResourcesTest, ReadsAndListsTextResources) {
    EXPECT_EQ(res.ReadText("Language/en-gb"), "IDS_OK=OK");
    EXPECT_EQ(res.ReadText("BlackList"), "badword");
    // A missing text is nullopt, so it can be told from one that exists but is empty.
    EXPECT_EQ(res.ReadText("Language/de-de"), std::nullopt);
    // Names come back sorted and without their extension, ready to be passed to ReadText after the
    // folder. notes.md is left out.
    EXPECT_EQ(res.ListTexts("Language"), (std::vector<std::string>{"en-gb", "tr-tr"}));
    EXPECT_TRUE(res.ListTexts("nowhere").empty());
    EXPECT_TRUE(res.SpriteFile("mask_1").has_value());
    EXPECT_FALSE(res.SpriteFile("mask_2").has_value());
    EXPECT_FALSE(res.SoundFile("click").has_value());
}

TEST_F(ResourcesTest, RefusesNamesThatLeaveTheContentFolder) {
    // The link sits inside the content folder but points to its parent. "escape/secret.txt"
    // contains no "..", so it can be refused only by checking where the path really leads.
    fs::create_symlink(dir.path(), content / "escape");
    for (const char* bad : {"../secret.txt", "Language/../../secret.txt", "..", "/etc/passwd",
                            "escape/secret.txt", ""}) {
        EXPECT_EQ(res.Resolve(bad), std::nullopt) << bad;
        EXPECT_EQ(res.ReadFile(bad), std::nullopt) << bad;
    }
    // secret.txt does exist one level up, so nullopt here means refused, not missing.
    EXPECT_EQ(res.ReadText("../secret"), std::nullopt);
    EXPECT_TRUE(res.ListTexts("..").empty());
    EXPECT_TRUE(res.ListTexts("escape").empty());
    EXPECT_EQ(res.SpriteFile("../../secret"), std::nullopt);
    // A "." segment stays inside the folder and is accepted. The check concerns the place reached,
    // not dots in the name.
    EXPECT_TRUE(res.Resolve("Language/./en-gb.txt").has_value());
}

TEST(ResourcesShipped, TheRepositoryContentHasTheLanguageFiles) {
    engine::Resources res(QV_CONTENT_DIR);
    auto langs = res.ListTexts("Language");
    EXPECT_NE(std::find(langs.begin(), langs.end(), "en-gb"), langs.end());
}

// ---- audio

TEST(AudioSourceTest, MuteStopsAndBlocksSoundAndVolumeScales) {
    // Declared before the source, which refers to it and stops its clip through it on destruction.
    engine::RecordingAudio rec;
    engine::AudioSource music(rec);
    music.clip = "theme";
    music.loop = true;
    music.SetVolume(0.5f);
    music.Play();
    ASSERT_TRUE(music.IsPlaying());
    EXPECT_EQ(rec.Voices().back().volume, 0.5f);

    music.PlayOneShot("click", 0.5f);
    // The volume of the call is multiplied by that of the source: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(rec.Voices().back().volume, 0.25f);
    // Taking the list also empties it, so each later check sees only what was played since.
    EXPECT_EQ(rec.TakePlayed(), (std::vector<std::string>{"theme", "click"}));

    music.SetMute(true);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_FALSE(rec.Voices()[0].playing);
    music.PlayOneShot("click");
    music.Play();
    EXPECT_TRUE(rec.TakePlayed().empty());

    // Switching the music back on brings the loop back.
    music.SetMute(false);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(rec.TakePlayed(), (std::vector<std::string>{"theme"}));
    music.SetVolume(0.2f);
    // The last voice is the restarted theme. A volume change reaches a clip that is already
    // playing, not just the next one.
    EXPECT_FLOAT_EQ(rec.Voices().back().volume, 0.2f);

    // An explicit Stop also ends the wish to play, so muting and unmuting must not bring the loop
    // back as it did above.
    music.Stop();
    music.SetMute(true);
    music.SetMute(false);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_TRUE(rec.TakePlayed().empty());
}

TEST(AudioSourceTest, DestroyingASourceStopsItsClip) {
    engine::RecordingAudio rec;
    {
        engine::AudioSource s(rec);
        s.clip = "loop";
        s.loop = true;
        s.Play();
    }
    // The recorder keeps the voice after the source is gone, which lets the test see that a
    // looping clip does not play on without its owner.
    EXPECT_FALSE(rec.Voices()[0].playing);
}

}  // namespace
