#pragma once
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Tweens.h"
#include "engine/ui/Panel.h"

namespace engine {
class Engine;
}
class Sounds;
class PopUpNoticePanel;
class MainPanel;
class GamePanel;
class WheelPanel;

namespace navigator_detail {
// One object per screen type; its address is the type's key. Taking the
// address needs no complete type, so a screen can name another one it opens
// by a forward declaration alone.
template <typename T>
inline constexpr char key = 0;
}  // namespace navigator_detail

// Which screen is on show, and how the client gets from one to the next:
// screens and pop-ups are registered by their type, opened by it, and a
// type nobody registered yet answers with the one "Not Ready Yet" notice.
class Navigator {
  public:
    using Key = const void*;
    template <typename T>
    static Key KeyOf() {
        return &navigator_detail::key<T>;
    }

    Navigator(engine::Engine& engine, Sounds& sounds);
    ~Navigator();
    Navigator(const Navigator&) = delete;
    Navigator& operator=(const Navigator&) = delete;

    // The scene objects a switch touches: the main menu's mask and its light
    // show with the main menu only, the background fades out for the match.
    void SetScene(ui::Node& maskInScene, ui::Node& directionalLight, ui::Node& background);
    // The pop-up that carries every notice of the navigator.
    void SetNotice(PopUpNoticePanel& notice) { notice_ = &notice; }

    // ---- registration by type (the screen or pop-up must outlive this)
    template <typename T>
    void Register(T& panel) {
        Slot& s = slots_[KeyOf<T>()];
        s.panel = &panel;
        s.typed = &panel;
    }
    // The registered panel of type T, or none; T may be incomplete.
    template <typename T>
    ui::Panel* Panel() const {
        auto it = slots_.find(KeyOf<T>());
        return it == slots_.end() ? nullptr : it->second.panel;
    }
    template <typename T>
    T* Find() const {
        auto it = slots_.find(KeyOf<T>());
        return it == slots_.end() ? nullptr : static_cast<T*>(it->second.typed);
    }
    // The place that holds the registered panel of type T, for a test that
    // puts a stand-in of another type there (the game manager's gamePanel
    // and wheelPanel forwarders point into it too).
    template <typename T>
    ui::Panel*& PanelSlot() {
        return slots_[KeyOf<T>()].panel;
    }

    // ---- switching
    // Opens the screen of type T, or tells the player it is not ready yet.
    template <typename T>
    void Open(bool back = false) {
        OpenOrNotReady(Panel<T>(), back);
    }
    // The back key's and the back buttons' way to a screen: slides left-to-right.
    template <typename T>
    void Back() {
        Open<T>(true);
    }
    // Shows the pop-up of type T in place, or tells the player it is not ready yet.
    template <typename T>
    void ShowPopUp() {
        ShowOrNotReady(Panel<T>());
    }
    template <typename T>
    bool IsShowing() const {
        ui::Panel* p = Panel<T>();
        return p != nullptr && p->ActiveInTree();
    }
    // True in the frame the back key went down.
    bool BackKeyDown() const;

    // ---- the back key
    // From now on the back key is this navigator's: in every frame it is down,
    // the topmost shown back layer (a pop-up or a panel over a screen, given
    // with engine::Engine::SetBackLayer) closes, and nothing else happens.
    // With no layer shown, each shown screen that has a back action runs it,
    // in the order they were given one, unless the main menu is on show,
    // where the key does nothing (it is as far back as the client goes). A
    // pop-up without a layer takes no part: the key goes past it. The client
    // starts it after its main loop, so a screen that this frame's message
    // opened is the one it leaves.
    void StartBackKey();
    // `screen`'s answer to the back key (the action of its back button).
    void SetBackKey(ui::Panel& screen, std::function<void()> back);

    // Switches the full screen to `panel` (none: no screen) with a 0.25 s slide
    // over 1080 units, right-to-left, or left-to-right when `back`.
    void OpenPanel(ui::Panel* panel, bool back);
    // A pop-up that belongs to the screen it opened over (the rate-us
    // question on the main menu): a change of screen closes it.
    void CloseOnScreenChange(ui::Panel& popUp);
    void OpenOrNotReady(ui::Panel* panel, bool back);
    void ShowOrNotReady(ui::Panel* popUp);
    // The answer of every control whose screen is not there yet.
    void NotReadyYet();
    // Any other notice, through the one notice pop-up.
    void Notice(const std::string& text);

    ui::Panel* curPanel = nullptr;  // while a slide-out runs, still the old screen
    engine::TweenPtr PanelTween;    // the slide-out of the old screen
    engine::TweenPtr PanelTweenIn;  // the slide-in of the new one

  private:
    struct Slot {
        ui::Panel* panel = nullptr;
        void* typed = nullptr;
    };
    engine::Engine& engine_;
    Sounds& sounds_;
    PopUpNoticePanel* notice_ = nullptr;
    ui::Node* maskInScene_ = nullptr;
    ui::Node* directionalLight_ = nullptr;
    ui::Node* background_ = nullptr;
    std::unordered_map<Key, Slot> slots_;
    struct BackAction {
        ui::Panel* screen;
        std::weak_ptr<void> life;  // a screen that is gone is skipped
        std::function<void()> back;
    };
    std::vector<BackAction> backActions_;
    struct ScreenBound {
        ui::Panel* popUp;
        std::weak_ptr<void> life;
    };
    std::vector<ScreenBound> screenBound_;
    void HandleBackKey();
};
