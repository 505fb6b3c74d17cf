#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Node.h"

namespace engine {

enum class Permission { Microphone, BluetoothConnect };

// What the device offers the game. The desktop implementation lives in app/;
// tests and the headless driver use FakePlatform.
class Platform {
  public:
    virtual ~Platform() = default;
    virtual std::string DeviceUniqueIdentifier() = 0;
    virtual std::string DeviceModel() = 0;
    virtual std::string OperatingSystem() = 0;
    // The system language by its English name, as a phone reports it ("German").
    virtual std::string SystemLanguage() = 0;
    virtual std::string GetClipboard() = 0;
    virtual void SetClipboard(const std::string& text) = 0;
    // Opens an address in the system browser; false when it could not.
    virtual bool OpenURL(const std::string& url) = 0;
    virtual bool HasPermission(Permission p) = 0;
    virtual void RequestPermission(Permission p, std::function<void(bool granted)> done) = 0;
    virtual void KeepScreenOn(bool on) = 0;
    // The on-screen keyboard, in canvas units.
    virtual bool KeyboardVisible() = 0;
    virtual float KeyboardHeight() = 0;
    // The part of the canvas not covered by notches and rounded corners.
    virtual ui::Rect SafeArea() = 0;
    virtual void Quit() = 0;
    // Whether Quit was asked for: the program's loop ends.
    virtual bool QuitRequested() const = 0;
};

// A scriptable platform: every value is a field, every effect is recorded.
class FakePlatform : public Platform {
  public:
    std::string deviceId = "0123456789abcdef0123456789abcdef";
    std::string model = "Test Device";
    std::string os = "TestOS 1.0";
    std::string language = "English";
    std::string clipboard;
    std::vector<std::string> openedUrls;
    bool micGranted = true;
    bool keyboardVisible = false;
    float keyboardHeight = 0;
    bool screenKeptOn = false;
    bool quitRequested = false;
    ui::Rect safeArea{0, 0, 1080, 1920};

    std::string DeviceUniqueIdentifier() override { return deviceId; }
    std::string DeviceModel() override { return model; }
    std::string OperatingSystem() override { return os; }
    std::string SystemLanguage() override { return language; }
    std::string GetClipboard() override { return clipboard; }
    void SetClipboard(const std::string& t) override { clipboard = t; }
    bool OpenURL(const std::string& url) override {
        openedUrls.push_back(url);
        return true;
    }
    bool HasPermission(Permission) override { return micGranted; }
    void RequestPermission(Permission, std::function<void(bool)> done) override {
        if (done) done(micGranted);
    }
    void KeepScreenOn(bool on) override { screenKeptOn = on; }
    bool KeyboardVisible() override { return keyboardVisible; }
    float KeyboardHeight() override { return keyboardHeight; }
    ui::Rect SafeArea() override { return safeArea; }
    void Quit() override { quitRequested = true; }
    bool QuitRequested() const override { return quitRequested; }
};

}  // namespace engine
