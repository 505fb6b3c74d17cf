/*
 * Builds a pop-up with one button per community page and turns a tap into a reward claim. A tap
 * runs OpenPage, which asks the platform to open the page and, only if that worked, sends the
 * claim over the lobby link. No tick is set at that moment: Refresh takes the ticks from the
 * claimed ids in the lobby views, when the pop-up is shown and again on each update. Service ids
 * start at 1, while the button and mark arrays start at 0.
 */
#include "social/PopUpSocial.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "protocol/Lobby.h"
#include "services/LanguageManager.h"
#include "session/ClientOptions.h"
#include "session/LobbyViews.h"
#include "session/ServerLink.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace {
constexpr ui::Vec2 kBox{900, 1480};
constexpr float kFirstY = 380;
// The seven rows run from y 380 down to 380 - 6 * 135 = -430, which keeps them above the close
// button at -1480 / 2 + 100 = -640.
constexpr float kStep = 135;

struct Service {
    const char* button;
    const char* key;
};
// In the order of their ids.
constexpr std::array<Service, PopUpSocial::kServices> kServiceList = {{
    {"btnDiscord", "IDS_SOCIAL_DISCORD"},
    {"btnFacebook", "IDS_SOCIAL_FACEBOOK"},
    {"btnReddit", "IDS_SOCIAL_REDDIT"},
    {"btnInstagram", "IDS_SOCIAL_INSTAGRAM"},
    {"btnTikTok", "IDS_SOCIAL_TIKTOK"},
    {"btnTwitter", "IDS_SOCIAL_TWITTER"},
    {"btnYouTube", "IDS_SOCIAL_YOUTUBE"},
}};
}  // namespace

PopUpSocial::PopUpSocial(const LobbyContext& lobby)
    : ui::Panel("popUpSocial", lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", kBox);
    box.cornerRadius = th.radius.popUp;
    ui::MakeLabel(box, "txtTitle", lobby.language, "IDS_SOCIALLINKS", th.font.popUpHeading,
                  {600, 100}, {0, kBox.y / 2 - 90});
    ui::MakeLabel(box, "txtReward", lobby.language, "IDS_SOCIALREWARD", th.font.body, {760, 130},
                  {0, kBox.y / 2 - 220});
    for (int i = 0; i < kServices; ++i) {
        const auto id = static_cast<std::uint8_t>(i + 1);
        const float y = kFirstY - kStep * static_cast<float>(i);
        auto& b = ui::MakeButton(box, kServiceList[static_cast<std::size_t>(i)].button,
                                 lobby.language, kServiceList[static_cast<std::size_t>(i)].key,
                                 {-40, y}, {560, 110}, th.buttonForm);
        b.AddListener([this, id] { OpenPage(id); });
        buttons[static_cast<std::size_t>(i)] = &b;
        auto& mark = box.Add<ui::Image>("used" + std::to_string(id), "imgVoteTic");
        mark.size = {80, 80};
        mark.position = {300, y};
        mark.preserveAspect = true;
        mark.SetActive(false);
        marks[static_cast<std::size_t>(i)] = &mark;
    }
    btnClose = &ui::MakeButton(box, "btnClose", lobby.language, "IDS_OK", {0, -kBox.y / 2 + 100},
                               {380, 110}, th.buttonDialog);
    btnClose->AddListener([this] { Close(); });
    lobby.engine.SetBackLayer(*this, [this] { Close(); });
    SetActive(false);
}

void PopUpSocial::OpenPage(std::uint8_t id) {
    if (id < 1 || id > kServices) return;
    // The pages are indexed by the id itself, unlike buttons and marks, which are indexed by id -
    // 1.
    const std::string& page = lobby_.options.communityPages[id];
    // The platform opens only the pages the client holds; a page that did
    // not open earns nothing, so nothing is claimed for it.
    if (page.empty() || !engine().platform().OpenURL(page)) {
        engine::Log("social links: page {} did not open", id);
        return;
    }
    lobby_.link.SendLobby(protocol::Encode(protocol::lobby::SocialRequest{.page = id}));
}

void PopUpSocial::UpdateSocial(std::uint8_t id, bool used) {
    if (id < 1 || id > kServices) return;
    // The range check above has to come first: for id 0 the unsigned id - 1 would wrap round to a
    // huge index.
    marks[id - 1u]->SetActive(used);
}

void PopUpSocial::Refresh() {
    for (int i = 1; i <= kServices; ++i) {
        const auto id = static_cast<std::uint8_t>(i);
        // The tick is set both ways, so an id that leaves the claimed set loses its tick too.
        UpdateSocial(id, lobby_.views.socialClaimed.count(id) > 0);
    }
}

void PopUpSocial::OnShow() {
    Refresh();
}

// The claims come in while it is open too.
void PopUpSocial::Update(double dt) {
    ui::Panel::Update(dt);
    Refresh();
}

void PopUpSocial::Close() {
    SetActive(false);
}
