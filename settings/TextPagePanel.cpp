/*
 * Builds a scrolling page of translated paragraphs once, in the constructor, and afterwards only
 * resets the scroll and handles going back. The base class lays the page out from a title key and
 * a list of text keys; the two subclasses at the end supply just those keys and a panel name. The
 * back button and the back key share BackClick.
 */
#include "settings/TextPagePanel.h"

#include <string>

#include "engine/Engine.h"
#include "services/LanguageLabel.h"
#include "session/Navigator.h"
#include "session/Screens.h"
#include "ui/Factories.h"

namespace {

constexpr float kTop = 260;  // below the title and the back button
constexpr ui::Vec2 kParagraph{940, 360};

}  // namespace

TextPagePanel::TextPagePanel(const char* name, const LobbyContext& lobby, const char* titleKey,
                             const std::vector<const char*>& paragraphKeys)
    : ui::Panel(name, lobby.engine), lobby_(lobby) {
    const auto& th = ui::theme();
    stretch = true;
    auto& ground = Add<ui::Image>("imgBackGround");
    ground.stretch = true;
    ground.color = th.color.screenBackground;
    ground.raycastTarget = true;

    auto& title = ui::MakeLabel(*this, "txtTitle", lobby.language, titleKey, th.font.heading,
                                {700, 120}, {0, -120});
    title.anchor = {0.5f, 1};
    auto& btnBack = Add<ui::Button>("btnBack", "btnBack");
    btnBack.anchor = {0, 1};
    btnBack.size = {140, 140};
    btnBack.position = {90, -120};
    btnBack.AddListener([this] { BackClick(); });

    auto& face = ui::MakePanel(*this, "imgPage", {kParagraph.x + 60, 0});
    face.anchor = {0.5f, 0};
    face.pivot = {0.5f, 0};
    face.position = {0, 40};
    // The page stands 40 above the bottom edge and is 320 shorter than the canvas, so its top ends
    // up 280 below the canvas top, 20 clear of kTop.
    face.size.y = engine::kCanvasHeight - kTop - 60;
    face.cornerRadius = th.radius.panel;
    // Inset from the face's rounded edge, so no line touches it.
    content = &face.Add<ui::ScrollList>("content");
    content->size = {kParagraph.x, face.size.y - 60};
    content->cellSize = kParagraph;
    content->spacing = 0;
    content->color = th.color.panelDark;
    int i = 0;
    // Each paragraph gets the same 940 by 360 label, matching the list's cell size, whatever the
    // length of its text; four of them make 1440 to scroll through.
    for (const char* key : paragraphKeys) {
        auto& p = ui::MakeLabel(content->content(), std::to_string(i++), lobby.language, key,
                                th.font.body, kParagraph);
        p.halign = ui::HAlign::Left;
        p.valign = ui::VAlign::Top;
    }

    lobby.navigator.SetBackKey(*this, [this] { BackClick(); });
}

void TextPagePanel::OnShow() {
    // The list keeps its scroll while the panel is hidden; without this a page left half read
    // would open there again.
    content->scroll = 0;
}

void TextPagePanel::BackClick() {
    lobby_.navigator.Back<SettingsPanel>();
}

PrivacyPanel::PrivacyPanel(const LobbyContext& lobby)
    : TextPagePanel(
          "privacyPanel", lobby, "IDS_SETTINGSPRIVACY",
          {"IDS_PRIVACYTEXT1", "IDS_PRIVACYTEXT2", "IDS_PRIVACYTEXT3", "IDS_PRIVACYTEXT4"}) {}

TermsPanel::TermsPanel(const LobbyContext& lobby)
    : TextPagePanel("termsPanel", lobby, "IDS_SETTINGSTERMS",
                    {"IDS_TERMSTEXT1", "IDS_TERMSTEXT2", "IDS_TERMSTEXT3", "IDS_TERMSTEXT4"}) {}
