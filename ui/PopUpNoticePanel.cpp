#include "ui/PopUpNoticePanel.h"

#include "services/LanguageLabel.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

PopUpNoticePanel::PopUpNoticePanel(engine::Engine& engine, services::LanguageManager& lang)
    : ui::Panel("popUpNoticePanel", engine) {
    const ui::Theme& th = ui::theme();
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    ui::MakePanel(*this, "box", th.popUp.box);  // the frame; the fields sit on the pop-up itself

    NoticeText = &ui::MakeText(*this, "NoticeText", th.font.caption, {820, 420}, {0, 60});

    banText =
        &ui::MakeLabel(*this, "banText", lang, "IDS_BANNED", th.font.banner, {820, 80}, {0, 290});
    banText->color = th.color.textWarning;
    imgTimer = &Add<ui::Image>("imgTimer", "imgTimer");
    imgTimer->size = {90, 90};
    imgTimer->position = {-380, 290};

    btnClose = &ui::MakeButton(*this, "btnClose", lang, "IDS_OK", {0, -260}, {360, 120});
    btnClose->AddListener([this] { Close(); });

    banText->SetActive(false);
    imgTimer->SetActive(false);
    // The back key closes a notice as its button does, action included.
    engine.SetBackLayer(*this, [this] { Close(); });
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
