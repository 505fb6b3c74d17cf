// Every text a player is shown must be readable against what is drawn behind
// it. A headless client opens each screen and pop-up in turn; each active
// text is compared with the colour behind its centre.
//
// What lies behind a text: searching outwards from the text, its earlier
// siblings (the latest first), then its parent, then the parent's earlier
// siblings, and so on up to the canvas, the first node that is active, is
// drawn (a kind of image, with or without a picture) and whose rectangle
// holds the text's centre. A see-through one is laid over what lies
// behind it by the same rule; under everything is the canvas itself. A picture
// counts as the mean colour of its pixels (its file, else its generated
// placeholder) under the text's rectangle, tinted by the node's colour, as
// see-through as that part of the picture is on average.
//
// Each colour of the text (the node's own and every colour tag in it) must
// reach ui::kMinContrast against that, or against its outline ink when the
// text has an outline. Captions of disabled buttons are left out, since a
// control that does not answer is meant to read as faded.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/DesktopStore.h"
#include "app/Placeholders.h"
#include "app/RichText.h"
#include "client/GameManager.h"
#include "economy/Purchaser.h"
#include "engine/ui/Widgets.h"
#include "match/GamePanel.h"
#include "match/PopUpGameEndPanel.h"
#include "match/SidePanels.h"
#include "net/Define.h"
#include "protocol/Shop.h"
#include "session/GameModePanel.h"
#include "session/TestClient.h"
#include "shop/BankPanel.h"
#include "shop/PopUpProductPanel.h"
#include "shop/ShopPanel.h"
#include "ui/Theme.h"

namespace {

// The colour the renderer fills the canvas with before it draws the tree.
const ui::Color kCanvas = ui::Color::FromBytes(24, 24, 32);

bool IsImageKind(ui::Kind k) {
    switch (k) {
        case ui::Kind::Image:
        case ui::Kind::Button:
        case ui::Kind::ScrollList:
        case ui::Kind::TextInput:
        case ui::Kind::Dropdown:
        case ui::Kind::Toggle:
            return true;
        default:
            return false;
    }
}

bool DrawnAt(const ui::Node& n, ui::Vec2 p) {
    if (!n.active() || !IsImageKind(n.kind())) return false;
    return n.WorldAlpha() > 0.001f && n.WorldRect().Contains(p);
}

// A picture's pixels, loaded once (its file, else its generated placeholder).
const SDL_Surface* Pixels(const engine::Resources& res, const std::string& id) {
    struct Free {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    static std::map<std::string, std::unique_ptr<SDL_Surface, Free>> cache;
    if (auto it = cache.find(id); it != cache.end()) return it->second.get();
    SDL_Surface* loaded = nullptr;
    if (auto file = res.SpriteFile(id)) loaded = IMG_Load(file->string().c_str());
    if (!loaded) loaded = app::MakePlaceholder(id, nullptr);
    SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (loaded) SDL_FreeSurface(loaded);
    cache[id].reset(s);
    return s;
}

// The mean colour of the pixels of a picture under `area` when the picture is
// stretched over `drawn`, weighted by their alpha, with the mean alpha as its
// own: what the part of the picture behind a text looks like from afar. A
// text on a ribbon of a large picture is judged by the ribbon, not by the
// whole picture.
ui::Color MeanOfPicture(const engine::Resources& res, const std::string& id, ui::Rect drawn,
                        ui::Rect area) {
    const SDL_Surface* s = Pixels(res, id);
    if (s == nullptr || drawn.w <= 0 || drawn.h <= 0) return {0, 0, 0, 0};
    auto column = [&](float x) {
        return std::clamp(static_cast<int>((x - drawn.x) / drawn.w * s->w), 0, s->w);
    };
    auto row = [&](float y) {
        return std::clamp(static_cast<int>((y - drawn.y) / drawn.h * s->h), 0, s->h);
    };
    int x0 = column(area.x), x1 = column(area.x + area.w);
    int y0 = row(area.y), y1 = row(area.y + area.h);
    if (x1 <= x0) x1 = std::min(x0 + 1, s->w), x0 = x1 - 1;
    if (y1 <= y0) y1 = std::min(y0 + 1, s->h), y0 = y1 - 1;
    double r = 0, g = 0, b = 0, a = 0;
    for (int y = y0; y < y1; ++y) {
        const auto* line = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = x0; x < x1; ++x) {
            const Uint8* px = line + 4 * x;
            const double w = px[3] / 255.0;
            r += px[0] / 255.0 * w;
            g += px[1] / 255.0 * w;
            b += px[2] / 255.0 * w;
            a += w;
        }
    }
    if (a <= 0) return {0, 0, 0, 0};
    const double n = static_cast<double>(x1 - x0) * (y1 - y0);
    return {static_cast<float>(r / a), static_cast<float>(g / a), static_cast<float>(b / a),
            static_cast<float>(a / n)};
}

ui::Color Drawn(const engine::Resources& res, const ui::Node& n, ui::Rect area) {
    ui::Color c = n.color;
    if (n.kind() == ui::Kind::Button && !static_cast<const ui::Button&>(n).interactable)
        c = ui::DisabledFace(c);
    c.a = n.WorldAlpha();
    const std::string& sprite = static_cast<const ui::Image&>(n).sprite;
    if (!sprite.empty()) {
        const ui::Color m = MeanOfPicture(res, sprite, n.WorldRect(), area);
        c = {c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a};
    }
    return c;
}

const ui::Node* Behind(const ui::Node& from, ui::Vec2 p) {
    const ui::Node* cur = &from;
    while (const ui::Node* parent = cur->parent()) {
        const auto& sibs = parent->children();
        auto at =
            std::find_if(sibs.begin(), sibs.end(), [&](const auto& s) { return s.get() == cur; });
        while (at != sibs.begin()) {
            --at;
            if (DrawnAt(**at, p)) return at->get();
        }
        if (DrawnAt(*parent, p)) return parent;
        cur = parent;
    }
    return nullptr;
}

// What lies behind the text's rectangle `area` (found at its centre `p`).
ui::Color ColourBehind(const engine::Resources& res, const ui::Node& from, ui::Vec2 p,
                       ui::Rect area) {
    const ui::Node* n = Behind(from, p);
    if (!n) return kCanvas;
    ui::Color c = Drawn(res, *n, area);
    if (c.a >= 0.999f) return c;
    return ui::Over(c, ColourBehind(res, *n, p, area));
}

std::string Hex(ui::Color c) {
    auto byte = [](float v) {
        return static_cast<unsigned>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
    };
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

bool OnDisabledButton(const ui::Node& n) {
    for (const ui::Node* a = n.parent(); a; a = a->parent()) {
        if (a->kind() == ui::Kind::Button) return !static_cast<const ui::Button*>(a)->interactable;
    }
    return false;
}

// A text that leaves its scroll list is not drawn.
bool ClippedAway(const ui::Node& n, ui::Vec2 p) {
    for (const ui::Node* a = n.parent(); a; a = a->parent()) {
        if (a->kind() == ui::Kind::ScrollList && !a->WorldRect().Contains(p)) return true;
    }
    return false;
}

// "path: text #RRGGBB on #RRGGBB (ratio)" for every text of `root` that fails.
std::vector<std::string> Unreadable(const engine::Resources& res, ui::Node& root) {
    std::vector<std::string> bad;
    root.VisitActive([&](ui::Node& n) {
        if (n.kind() != ui::Kind::Text) return;
        const auto& t = static_cast<const ui::Text&>(n);
        const ui::Rect r = t.WorldRect();
        const ui::Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
        if (OnDisabledButton(t) || ClippedAway(t, centre) || t.WorldAlpha() < 0.001f) return;
        const ui::Color back = ColourBehind(res, t, centre, r);
        for (const app::RichRun& run : app::ParseRichText(t.text, t.fontSize, t.bold)) {
            if (run.type != app::RichRun::Type::Text) continue;
            if (run.text.find_first_not_of(" \t\n") == std::string::npos) continue;
            ui::Color ink = run.style.hasColor ? run.style.color : t.color;
            ink.a *= t.WorldAlpha();
            // The ring, not the panel, is what a glyph with an outline is seen against.
            const ui::Color under = t.outline > 0 ? ui::OutlineInk(ink) : back;
            const ui::Color seen = ui::Over(ink, under);
            const float ratio = ui::Contrast(seen, under);
            if (ratio < ui::kMinContrast) {
                bad.push_back(t.Path() + ": '" + run.text.substr(0, 24) + "' " + Hex(seen) +
                              " on " + Hex(under) + " (" + std::to_string(ratio) + ")");
                break;  // the first colour of a node that fails is enough to find it
            }
        }
    });
    return bad;
}

}  // namespace

TEST(Contrast, RatiosFollowTheAccessibilityDefinition) {
    EXPECT_NEAR(ui::Contrast({0, 0, 0, 1}, {1, 1, 1, 1}), 21.0f, 0.01f);
    EXPECT_NEAR(ui::Contrast({1, 1, 1, 1}, {1, 1, 1, 1}), 1.0f, 0.001f);
    // #777777 on white is the usual example of just missing 4.5:1.
    EXPECT_NEAR(ui::Contrast(ui::Color::FromBytes(0x77, 0x77, 0x77), {1, 1, 1, 1}), 4.48f, 0.01f);
    const ui::Color half = ui::Over({1, 1, 1, 0.5f}, {0, 0, 0, 1});
    EXPECT_NEAR(half.r, 0.5f, 0.001f);
    EXPECT_EQ(half.a, 1.0f);
}

// Every seat colour reads inside its outline, wherever the name is drawn.
TEST(Contrast, EverySeatColourStandsOutFromItsOutlineInk) {
    for (const auto& s : FTServerCore::Define::colors) {
        const ui::Color c = ui::Color::FromBytes(s.r, s.g, s.b);
        EXPECT_GE(ui::Contrast(c, ui::OutlineInk(c)), ui::kMinContrast) << Hex(c);
    }
}

TEST(Contrast, EveryTextOfEveryScreenAndPopUpIsReadable) {
    qvtest::TestClient c;
    c.Frame();
    std::vector<ui::Panel*> panels;
    for (const auto& child : c.engine->canvas().children())
        if (auto* p = dynamic_cast<ui::Panel*>(child.get())) panels.push_back(p);
    ASSERT_GE(panels.size(), 6u);
    std::vector<std::string> bad;
    auto check = [&](ui::Node& n) {
        for (auto& line : Unreadable(c.engine->resources(), n)) bad.push_back(std::move(line));
    };
    for (ui::Panel* p : panels) {
        p->SetActive(true);
        c.Wait(0.6);  // past every fade-in
        check(*p);
        // A screen's own pop-ups (the match's settings, report, result) over it.
        std::vector<ui::Panel*> inner;
        p->Visit([&](ui::Node& n) {
            if (auto* q = dynamic_cast<ui::Panel*>(&n); q && q != p && !q->active())
                inner.push_back(q);
        });
        for (ui::Panel* q : inner) {
            q->SetActive(true);
            c.Wait(0.6);
            check(*q);
            q->SetActive(false);
        }
        p->SetActive(false);
    }
    // The option panels of the game-mode screen open from its buttons.
    c.gm->navigator.OpenPanel(c.gm->gameModePanel, false);
    c.Wait(0.6);
    c.gm->gameModePanel->btnNormal->Click();
    c.Wait(0.6);
    check(*c.gm->gameModePanel);
    // The match chat with a line of the table and a name in every seat colour.
    auto* g = dynamic_cast<GamePanel*>(c.gm->navigator.Panel<GamePanel>());
    ASSERT_NE(g, nullptr);
    c.gm->navigator.OpenPanel(g, false);
    // A role's page in the match's roles panel, of either camp.
    if (RolePanel* roles = g->RolesPanel) {
        roles->SetActive(true);
        for (int role : {1, 4}) {
            roles->OpenRoleDetail(role);
            c.Wait(0.6);
            check(*roles);
        }
        roles->Reset();
        roles->SetActive(false);
    } else {
        ADD_FAILURE() << "no roles panel";
    }
    g->model.chat.Phase("The night falls");
    for (const auto& s : FTServerCore::Define::colors) {
        g->model.chat.Said("Nick", FTServerCore::Define::ColorHexFromColor(s), "hello");
    }
    g->DrawChat();
    c.Frame();
    check(*g->chatLog);
    // The result pop-ups, won and lost, with what a match gave.
    for (bool won : {true, false}) {
        g->ShowEndGamePanel(won, 120, 300, 3, 100, 500, 4, 50, 600);
        c.Wait(3);  // past the counters
        check(*g->popUpGameEndPanel);
        g->popUpGameEndPanel->SetActive(false);
        g->ShowEndGameRankPanel(won, 120, 300, 3, 100, 500, 4, 50, 600, 1000, won ? 1020 : 980, 2);
        c.Wait(3);
        check(*g->popUpGameEndRankPanel);
        g->popUpGameEndRankPanel->SetActive(false);
    }
    // The shop's tiles and pop-up exist only with a catalogue: one entry of
    // each kind, owned, for sale and earned, and a pack.
    namespace shop = protocol::shop;
    shop::List list;
    auto item = [&](std::int16_t id, char type, char rank, bool inShop, bool pass) {
        list.items.push_back({.id = id,
                              .type = static_cast<std::uint8_t>(type),
                              .gameId = 1,
                              .rank = static_cast<std::uint8_t>(rank),
                              .groupId = static_cast<std::uint8_t>(id == 1 ? 1 : 0),
                              .inShop = inShop,
                              .inCultPass = pass,
                              .price = 40,
                              .season = 1});
    };
    item(1, 'M', 'C', true, false);
    item(2, 'M', 'M', true, false);
    item(3, 'F', 'L', false, true);
    item(4, 'B', 'R', true, false);
    item(5, 'T', 'E', true, false);
    item(6, 'E', 'E', true, false);
    item(7, 'C', 'R', true, false);
    list.groups.push_back({.id = 1, .price = 100, .discount = 60});
    c.Receive(protocol::Encode(list));
    c.Receive(protocol::Encode(shop::Owned{.items = {2}}));
    c.Frames(3);
    auto* shopPanel = c.gm->navigator.Find<ShopPanel>();
    ASSERT_NE(shopPanel, nullptr);
    c.gm->navigator.OpenPanel(shopPanel, false);
    c.Wait(0.6);
    for (int tab = 0; tab < ShopPanel::kTabs; ++tab) {
        shopPanel->SwitchPage(tab);
        c.Frame();
        EXPECT_FALSE(shopPanel->pageItems.empty()) << "tab " << tab;
        check(*shopPanel);
    }
    PopUpProductPanel& product = *shopPanel->popUpProductPanel;
    for (std::int16_t id : {1, 2, 3, 4, 5}) {
        product.LoadProduct(id);
        c.Frame();
        check(product);
    }
    product.LoadPack(1);
    c.Frame();
    check(product);
    // The bank's two tabs, its pop-up on a coin and a gem bundle, and the
    // desktop store's sheet over it.
    auto* bank = c.gm->navigator.Find<BankPanel>();
    ASSERT_NE(bank, nullptr);
    c.gm->navigator.OpenPanel(bank, false);
    c.Wait(0.6);
    for (int page : {BankPanel::Gems, BankPanel::Coins}) {
        bank->SwitchPage(page);
        c.Frame();
        EXPECT_FALSE(bank->pageItems.empty()) << "bank page " << page;
        check(*bank);
    }
    for (bool gem : {false, true}) {
        if (gem)
            product.LoadGem(1);
        else
            product.LoadCoin(1);
        c.Frame();
        EXPECT_TRUE(product.ActiveInTree());
        check(product);
    }
    app::DesktopStore sheetStore;
    sheetStore.Attach(*c.engine);
    sheetStore.Initialize({c.gm->purchaser->ProductIdOf(1)}, {});
    c.Frame();
    sheetStore.Buy(c.gm->purchaser->ProductIdOf(1));
    c.Wait(0.6);
    ASSERT_NE(sheetStore.sheet(), nullptr);
    check(*sheetStore.sheet());
    sheetStore.Detach();
    for (const auto& line : bad) ADD_FAILURE() << line;
}
