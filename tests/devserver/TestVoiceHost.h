#pragma once
// A voice server for a test: murmurd on a free loopback port, its folder a
// fresh one in the temporary directory that goes with the object. Tests that
// need one skip when murmurd is not installed.
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "devserver/VoiceHost.h"

namespace qvtest {

class TestVoiceHost {
  public:
    static bool Installed() { return !devserver::VoiceHost::FindProgram("murmurd").empty(); }

    explicit TestVoiceHost(const std::string& tag)
        : folder_(std::filesystem::temp_directory_path() /
                  ("qv-" + tag + "-" + std::to_string(std::random_device{}()))) {}
    ~TestVoiceHost() {
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    TestVoiceHost(const TestVoiceHost&) = delete;
    TestVoiceHost& operator=(const TestVoiceHost&) = delete;

    // For a voice server of this folder, the test's own or a development
    // server's. Real seconds to start: the first start makes the server's
    // certificate, which a loaded machine can take long over.
    devserver::VoiceHostOptions Options() const {
        devserver::VoiceHostOptions o;
        o.port = 0;
        o.folder = folder_.string();
        o.startSeconds = 60;
        o.log = [](const std::string&) {};
        return o;
    }
    // Runs one of the test's own; false with Host()->Error() when it did not start.
    bool Start() {
        host_ = std::make_unique<devserver::VoiceHost>(Options());
        return host_->Start();
    }
    void Stop() { host_.reset(); }
    devserver::VoiceHost* Host() const { return host_.get(); }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<devserver::VoiceHost> host_;
};

}  // namespace qvtest
