#include "session/PopUpRateUs.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"

PopUpRateUs::PopUpRateUs(GameManager& gm) : ui::Panel("popUpRateUs", gm.engine()), gm_(gm) {
    AddPopUpBackdrop(*this, 0.6f);
    auto& box = Add<ui::Image>("box");
    box.size = {900, 700};
    box.color = ui::Color::FromBytes(40, 36, 48);
    auto& text = box.Add<services::LanguageLabel>("txtRateUs", gm.language(), "IDS_RATEUS", 48);
    text.size = {820, 380};
    text.position = {0, 90};
    auto button = [&](const char* name, const char* key, float x) -> ui::Button& {
        auto& b = box.Add<ui::Button>(name);
        b.size = {380, 120};
        b.position = {x, -240};
        b.color = ui::Color::FromBytes(90, 70, 140);
        b.Add<services::LanguageLabel>("label", gm.language(), key, 40).size = {360, 110};
        return b;
    };
    btnRate = &button("btnRate", "IDS_RATE", -210);
    btnRate->AddListener([this] { RateClick(); });
    btnClose = &button("btnClose", "IDS_LATER", 210);
    btnClose->AddListener([this] { CloseClick(); });
}

void PopUpRateUs::RateClick() {
    if (!storePageUrl.empty()) gm_.engine().platform().OpenURL(storePageUrl);
    SetActive(false);
}
