/*
 * Sets up and tears down the on-disk and engine state that language tests run on. SetUp creates an
 * empty folder, the test writes its files there, and Make then builds an engine and a manager
 * reading from it. Start is left to the test, so that preferences or labels can be prepared first.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "services/LanguageManager.h"

// A private content folder per test, filled with the files the test writes,
// and a client engine over it with a scriptable device language.
class LanguageFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised tests have slashes in their names, which would otherwise turn into nested
        // folders: "LanguageStartup/0" becomes "LanguageStartup_0".
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        dir = std::filesystem::temp_directory_path() /
              ("qv-services-" + std::to_string(::getpid()) + "-" + name);
        // Process ids are reused, so a crashed earlier run may have left files under the same
        // name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Language");
    }
    void TearDown() override {
        // The manager was built on the engine, so it goes first; the folder is removed once
        // neither is left.
        manager.reset();
        engine.reset();
        std::filesystem::remove_all(dir);
    }

    void Write(const std::string& relative, const std::string& content) {
        std::ofstream out(dir / relative, std::ios::binary);
        out << content;
    }
    void WriteLanguage(const std::string& code, const std::string& content) {
        Write("Language/" + code + ".txt", content);
    }

    // Builds the engine and the manager (not started yet).
    services::LanguageManager& Make(const std::string& systemLanguage = "English",
                                    bool prefsOnDisk = false) {
        auto platform = std::make_unique<engine::FakePlatform>();
        platform->language = systemLanguage;
        // The raw pointer must be taken before the move below empties the local, which hides the
        // member of the same name.
        this->platform = platform.get();
        engine::Backends backends;
        backends.platform = std::move(platform);
        engine::EngineConfig config;
        config.contentDir = dir;
        if (prefsOnDisk) config.prefsPath = (dir / "prefs.json").string();
        engine = std::make_unique<engine::Engine>(config, std::move(backends));
        manager = std::make_unique<services::LanguageManager>(*engine);
        return *manager;
    }

    std::filesystem::path dir;
    // Not owned: the object belongs to the backends handed to the engine.
    engine::FakePlatform* platform = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<services::LanguageManager> manager;
};
