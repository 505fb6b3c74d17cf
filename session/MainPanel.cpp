#include "session/MainPanel.h"

#include "services/LanguageLabel.h"
#include "session/GameManager.h"
#include "session/PopUpNoticePanel.h"

MainPanel::MainPanel(GameManager& gm) : ui::Panel("mainPanel", gm.engine()), gm_(gm) {
    stretch = true;
    color = ui::Color{1, 1, 1, 0};
    auto& lang = gm.language();

    auto text = [this](const char* name, ui::Vec2 pos, ui::Vec2 size, float font) -> ui::Text& {
        auto& t = Add<ui::Text>(name, "", font);
        t.anchor = {0.5f, 1};
        t.position = pos;
        t.size = size;
        return t;
    };
    txtPlayerName = &text("txtPlayerName", {-200, -90}, {600, 90}, 52);
    txtPlayerLv = &text("txtPlayerLv", {-200, -170}, {600, 60}, 38);
    txtCoin = &text("txtCoin", {330, -80}, {300, 70}, 40);
    txtGem = &text("txtGem", {330, -160}, {300, 70}, 40);
    txtPlayerLv->text = "1";
    txtCoin->text = "0";
    txtGem->text = "0";

    auto button = [this, &lang](const char* name, const char* key, ui::Vec2 pos,
                                ui::Vec2 size) -> ui::Button& {
        auto& b = Add<ui::Button>(name);
        b.anchor = {0.5f, 0};
        b.position = pos;
        b.size = size;
        b.color = ui::Color::FromBytes(90, 70, 140);
        b.Add<services::LanguageLabel>("label", lang, key, 44).size = {size.x - 20, size.y - 10};
        b.AddListener([this] { NotReady(); });
        return b;
    };
    btnJoin = &button("btnJoin", "IDS_PLAY", {0, 520}, {700, 180});
    btnSettings = &button("btnSettings", "IDS_SETTINGS", {-360, 130}, {320, 140});
    btnProfile = &button("btnProfile", "IDS_PROFILE", {0, 130}, {320, 140});
    btnShop = &button("btnShop", "IDS_SHOP", {360, 130}, {320, 140});
    btnFriends = &button("btnFriends", "IDS_FRIENDS", {0, 320}, {500, 120});
}

void MainPanel::OnShow() {
    const auto& p = gm_.profile;
    SetName(p.NickLong.empty() ? p.Nick : p.NickLong);
}

void MainPanel::SetName(const std::string& name) {
    txtPlayerName->text = name;
}

void MainPanel::NotReady() {
    gm_.popUpNoticePanel->Notice("Not Ready Yet");
}
