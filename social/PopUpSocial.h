#pragma once
#include <array>
#include <cstdint>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

// The game's community pages, one button each. A tap opens the page in the
// system browser and claims its reward, which the server pays once per
// page; a page already paid for carries a tick.
class PopUpSocial : public ui::Panel {
  public:
    static constexpr int kServices = 7;  // SOCIAL_DISCORD 1 .. SOCIAL_YOUTUBE 7

    explicit PopUpSocial(const LobbyContext& lobby);

    // Opens the page of service `id` and claims its reward.
    void OpenPage(std::uint8_t id);
    // Shows or hides the tick of service `id`; other ids are ignored.
    void UpdateSocial(std::uint8_t id, bool used);
    void Close();
    void OnShow() override;
    void Update(double dt) override;

    // Index 0 is service 1.
    std::array<ui::Button*, kServices> buttons{};
    std::array<ui::Image*, kServices> marks{};
    ui::Button* btnClose = nullptr;

  private:
    void Refresh();
    LobbyContext lobby_;
};
