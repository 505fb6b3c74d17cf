/*
 * Saves records of played matches to a Shelf, lists them and loads them back, both on a temporary
 * folder and without a folder. Each test builds its own shelf, so names and counts start afresh.
 * The names that Save returns are the keys that List and Load are checked with.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "replay/Shelf.h"
#include "tests/engine/TempDir.h"
#include "tests/replay/ReplayFixture.h"

using namespace replay;

TEST(Shelf, KeepsTheNewestTwentyAndReadsThemBack) {
    TempDir dir;
    Shelf shelf(dir / "replays");
    std::vector<std::string> names;
    for (uint64_t i = 0; i < kKept + 3; ++i) {
        Record r = test::Play(4 + static_cast<int>(i % 7), i + 1).record;
        names.push_back(shelf.Save(r));
        ASSERT_FALSE(names.back().empty());
    }
    const auto list = shelf.List();
    ASSERT_EQ(list.size(), kKept);
    EXPECT_EQ(list.front(), names.back());
    // Three more than kKept were saved, so names[0] to names[2] are gone and names[3] is the
    // oldest left.
    EXPECT_EQ(list.back(), names[3]);
    const auto newest = shelf.Load(list.front());
    ASSERT_TRUE(newest);
    // The seeds are i + 1 and the last i is kKept + 2.
    EXPECT_EQ(newest->seed, kKept + 3);
    // Written whole: nothing half-made is left beside them, and only the owner reads them.
    for (const auto& e : std::filesystem::directory_iterator(dir / "replays")) {
        EXPECT_EQ(e.path().extension(), ".qvr");
        EXPECT_EQ(e.status().permissions() & std::filesystem::perms::group_read,
                  std::filesystem::perms::none);
    }
    // Another shelf on the same folder (the next run) sees the same records and numbers on.
    Shelf again(dir / "replays");
    EXPECT_EQ(again.List(), list);
    // Names are compared as text, so a later record must also sort later.
    EXPECT_GT(again.Save(test::Play(5, 1).record), list.front());
}

TEST(Shelf, ADamagedFileIsRefusedWithOneLine) {
    TempDir dir;
    Shelf shelf(dir / "replays");
    const std::string name = shelf.Save(test::Play(8, 4).record);
    {
        std::ofstream out(std::filesystem::path(dir / "replays") / name,
                          std::ios::binary | std::ios::trunc);
        out << "QVRP";
    }
    // Starts after the save, so it counts just the three refused loads.
    engine::LogCapture log;
    EXPECT_FALSE(shelf.Load(name));
    EXPECT_FALSE(shelf.Load("../prefs.json"));
    EXPECT_FALSE(shelf.Load("00000099.qvr"));
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(Shelf, WithoutAFolderKeepsThemInMemory) {
    Shelf shelf;
    for (uint64_t i = 0; i < kKept + 1; ++i) shelf.Save(test::Play(4, i).record);
    ASSERT_EQ(shelf.List().size(), kKept);
    EXPECT_TRUE(shelf.Load(shelf.List().front()));
    EXPECT_EQ(Shelf::FolderBeside("data/prefs.json"), "data/replays");
    EXPECT_EQ(Shelf::FolderBeside(""), "");
}
