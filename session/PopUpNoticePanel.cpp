#include "session/PopUpNoticePanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpBackdrop.h"

PopUpNoticePanel::PopUpNoticePanel(GameManager& gm) : ui::Panel("popUpNoticePanel", gm.engine()) {
    AddPopUpBackdrop(*this, 0.6f);
    auto& box = Add<ui::Image>("box");  // the frame; the fields sit on the pop-up itself
    box.size = {900, 700};
    box.color = ui::Color::FromBytes(40, 36, 48);

    NoticeText = &Add<ui::Text>("NoticeText", "", 44);
    NoticeText->size = {820, 420};
    NoticeText->position = {0, 60};

    banText = &Add<services::LanguageLabel>("banText", gm.language(), "IDS_BANNED", 56);
    banText->size = {820, 80};
    banText->position = {0, 290};
    banText->color = ui::Color::FromBytes(255, 60, 60);
    imgTimer = &Add<ui::Image>("imgTimer", "imgTimer");
    imgTimer->size = {90, 90};
    imgTimer->position = {-380, 290};

    btnClose = &Add<ui::Button>("btnClose");
    btnClose->size = {360, 120};
    btnClose->position = {0, -260};
    btnClose->color = ui::Color::FromBytes(90, 70, 140);
    btnClose->Add<services::LanguageLabel>("label", gm.language(), "IDS_OK", 44).size = {340, 110};
    btnClose->AddListener([this] { Close(); });

    banText->SetActive(false);
    imgTimer->SetActive(false);
}

void PopUpNoticePanel::Notice(const std::string& Text, std::function<void()> action, bool isBan) {
    NoticeText->text = Text;
    btnAciton = std::move(action);
    banText->SetActive(isBan);
    imgTimer->SetActive(isBan);
    // Over whatever pop-up asked for it (the connecting pop-up, the loading screen).
    SetAsLastSibling();
    SetActive(true);
}

void PopUpNoticePanel::Close() {
    // Hidden before the action runs, so an action that shows a new notice
    // keeps it on screen.
    auto action = std::move(btnAciton);
    btnAciton = nullptr;
    SetActive(false);
    if (action) action();
}
