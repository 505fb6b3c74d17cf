/*
 * Plays the part of a phone's store: product queries are answered from a fixed price list, a
 * purchase sheet is drawn on the engine's canvas, and the outcome goes to the listener. Initialize
 * keeps the listener and product ids, and a routine marks the store ready afterwards; before that
 * Buy fails. Buy leads to ShowSheet, whose buttons end in Pay or Cancel, and both run CloseSheet
 * before they tell the listener. A paid purchase stays in open_ until Confirm, and Initialize on
 * an attached store reports those still open again.
 */
#include "app/DesktopStore.h"

#include <algorithm>
#include <map>

#include "economy/Bundles.h"
#include "engine/DevReceipt.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace app {

namespace {

constexpr ui::Vec2 kSheet{1080, 820};

// The gem count a product id ends in ("...gem35" gives 35), or 0.
int GemsOf(const std::string& id) {
    // The tail from the last "gem" on may be nine characters at most, which leaves six digits: n
    // ends at 999999 or less and cannot overflow. "gem" with nothing after it, or with a non-digit
    // as in "gems35", gives 0.
    const auto pos = id.rfind("gem");
    if (pos == std::string::npos || pos + 3 >= id.size() || id.size() - pos > 9) return 0;
    int n = 0;
    for (std::size_t i = pos + 3; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9') return 0;
        n = n * 10 + (id[i] - '0');
    }
    return n;
}

}  // namespace

void DesktopStore::Attach(engine::Engine& engine) {
    engine_ = &engine;
}

// The routines go first because the delayed removal in CloseSheet uses engine_, which is null from
// here on. A second call does nothing. Open purchases are kept, so a later Attach and Initialize
// report them again.
void DesktopStore::Detach() {
    if (!engine_) return;
    engine_->routines().CancelOwner(this);
    if (sheet_) engine_->canvas().RemoveChild(sheet_);
    sheet_ = nullptr;
    top_ = 0;
    buying_.clear();
    engine_ = nullptr;
}

std::string DesktopStore::Text(const char* key) const {
    return texts_ ? texts_(key) : std::string(key);
}

std::string DesktopStore::PriceOf(const std::string& productId) {
    static const std::map<int, const char*> prices = {
        {5, "€0.99"},    {35, "€4.99"},   {80, "€9.99"},
        {150, "€17.99"}, {200, "€22.99"}, {650, "€64.99"},
    };
    // A count that is not listed, such as 36, or an id without one (0) falls back to the lowest
    // price.
    auto it = prices.find(GemsOf(productId));
    return it == prices.end() ? "€0.99" : it->second;
}

void DesktopStore::Initialize(const std::vector<std::string>& productIds, Listener listener) {
    listener_ = std::move(listener);
    if (!engine_) {
        // The handler is copied before the call, here and below, because it may call Initialize
        // again and so replace listener_ while it runs.
        auto done = listener_.initialized;
        if (done) done(false, "the store is not running");
        return;
    }
    products_ = productIds;
    // As a phone store does: it answers later, then tells of what is still open.
    engine_->routines().After(
        0,
        [this] {
            initialized_ = true;
            auto done = listener_.initialized;
            if (done) done(true, "");
            // Iterates over a copy: a handler that calls Confirm erases from open_, which would
            // invalidate the loop's iterators.
            const auto open = open_;
            for (const auto& p : open) {
                auto purchased = listener_.purchased;
                if (purchased) purchased(p);
            }
        },
        this);
}

std::optional<engine::StoreProduct> DesktopStore::Product(const std::string& productId) const {
    if (!initialized_ ||
        std::find(products_.begin(), products_.end(), productId) == products_.end())
        return std::nullopt;
    return engine::StoreProduct{productId, "desktop." + productId, PriceOf(productId), true};
}

void DesktopStore::Buy(const std::string& productId) {
    auto failed = listener_.failed;
    if (!engine_ || !Product(productId)) {
        if (failed) failed(productId, "ProductUnavailable");
        return;
    }
    // One sheet at a time, since sheet_ and buying_ hold a single purchase. The running one is
    // left as it is and only the new request fails.
    if (sheet_) {
        if (failed) failed(productId, "ExistingPurchasePending");
        return;
    }
    ShowSheet(productId);
}

void DesktopStore::ShowSheet(const std::string& productId) {
    const auto& th = ui::theme();
    buying_ = productId;
    auto& panel = engine_->canvas().Add<ui::Panel>(kSheetName, *engine_);
    // The canvas owns the panel; sheet_ only points to it, and being non-null is what marks a
    // purchase in progress.
    sheet_ = &panel;
    ui::AddPopUpBackdrop(panel, th.popUp.dim);
    // A sheet from the bottom edge, as a phone's store shows it.
    auto& box = ui::MakePanel(panel, "box", kSheet);
    box.anchor = {0.5f, 0};
    box.pivot = {0.5f, 0};
    box.position = {0, 0};
    box.cornerRadius = th.radius.popUp;

    auto& title = ui::MakeText(box, "txtTitle", th.font.popUpTitle, {960, 90}, {0, 320});
    title.text = Text("IDS_STORETITLE");
    const int gems = GemsOf(productId);
    auto& product = ui::MakeText(box, "txtProduct", th.font.popUpHeading, {960, 100}, {0, 190});
    product.text = gems > 0 ? economy::GroupedCount(gems) + " " + Text("IDS_BANKGEMS") : productId;
    auto& id = ui::MakeText(box, "txtProductId", th.font.detail, {960, 60}, {0, 110});
    id.text = productId;
    auto& price = ui::MakeText(box, "txtPrice", th.font.levelNumber, {960, 150}, {0, -10});
    price.text = PriceOf(productId);
    auto& note = ui::MakeText(box, "txtNote", th.font.small, {960, 90}, {0, -130});
    note.text = Text("IDS_STORENOTE");

    auto& cancel = ui::MakeTextButton(box, "btnCancel", Text("IDS_STORECANCEL"), {-250, -280},
                                      {420, 130}, th.buttonSmall);
    cancel.AddListener([this] { Cancel(); });
    auto& pay = ui::MakeTextButton(box, "btnConfirm", Text("IDS_STOREBUY"), {250, -280}, {420, 130},
                                   th.button);
    pay.AddListener([this] { Pay(); });
    engine_->SetBackLayer(panel, [this] { Cancel(); });
    panel.SetAsLastSibling();
    top_ = engine_->routines().Every(
        0, [this] { return KeepOnTop(); }, this);
}

bool DesktopStore::KeepOnTop() {
    if (!sheet_) return false;
    // Pop-ups the game opens meanwhile go under it, as under a phone's sheet.
    if (sheet_->parent() && sheet_->parent()->children().back().get() != sheet_)
        sheet_->SetAsLastSibling();
    return true;
}

// Clears buying_, so Pay and Cancel copy the product id before they call this. sheet_ is null on
// return, which lets a listener start the next Buy from within its callback.
void DesktopStore::CloseSheet() {
    engine_->routines().Cancel(top_);
    top_ = 0;
    // This runs inside a button of the sheet: the sheet goes after it.
    ui::Panel* panel = sheet_;
    sheet_ = nullptr;
    buying_.clear();
    // The panel is captured by value because sheet_ may already point to a new sheet when this
    // runs. Until then the old one is only hidden.
    engine_->routines().After(
        0, [this, panel] { engine_->canvas().RemoveChild(panel); }, this);
    panel->SetActive(false);
}

void DesktopStore::Pay() {
    if (!sheet_) return;
    const std::string product = buying_;
    CloseSheet();
    const engine::StorePurchase p{product, engine::DevReceipt(product, engine::NewDevPurchaseId())};
    if (p.receipt.empty()) {
        engine::Log("desktop store: '{}' is no product a receipt can name", product);
        auto failed = listener_.failed;
        if (failed) failed(product, "ProductUnavailable");
        return;
    }
    // Recorded before the listener hears of it, so that a Confirm from within the callback finds
    // the purchase to erase.
    open_.push_back(p);
    auto purchased = listener_.purchased;
    if (purchased) purchased(p);
}

void DesktopStore::Cancel() {
    if (!sheet_) return;
    const std::string product = buying_;
    CloseSheet();
    auto failed = listener_.failed;
    if (failed) failed(product, "UserCancelled");
}

void DesktopStore::Confirm(const engine::StorePurchase& purchase) {
    std::erase(open_, purchase);
}

}  // namespace app
