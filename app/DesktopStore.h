#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Routines.h"
#include "engine/Services.h"

namespace engine {
class Engine;
}
namespace ui {
class Button;
class Panel;
class Text;
}  // namespace ui

namespace app {

// The store on the desktop, where no phone store exists. A purchase brings
// up a confirmation sheet over the game from the bottom of the canvas, drawn
// with the game's kit: the product, its price and a line that nothing is
// charged, with pay and cancel (the back key cancels). Paying completes the
// purchase with a development receipt (engine/DevReceipt.h), which the
// development server credits once; nothing leaves the machine. A purchase
// stays open until the game confirms it, for as long as the program runs;
// across runs the game's own record of unconfirmed purchases carries it.
//
// The engine is created after its back ends: Attach binds it, Detach (before
// the engine goes) takes the sheet down. Unattached, the store does not start.
class DesktopStore : public engine::Store {
  public:
    static constexpr const char* kSheetName = "storeSheet";

    // The sheet's texts by language key; without it the keys show.
    using Texts = std::function<std::string(const std::string& key)>;

    DesktopStore() = default;
    ~DesktopStore() override = default;
    DesktopStore(const DesktopStore&) = delete;
    DesktopStore& operator=(const DesktopStore&) = delete;

    void Attach(engine::Engine& engine);
    void Detach();
    void SetTexts(Texts texts) { texts_ = std::move(texts); }

    void Initialize(const std::vector<std::string>& productIds, Listener listener) override;
    bool IsInitialized() const override { return initialized_; }
    std::optional<engine::StoreProduct> Product(const std::string& productId) const override;
    void Buy(const std::string& productId) override;
    void Confirm(const engine::StorePurchase& purchase) override;

    // The test price of a product: by the gem count its id ends in.
    static std::string PriceOf(const std::string& productId);
    // The sheet on show, or none.
    ui::Panel* sheet() const { return sheet_; }
    const std::vector<engine::StorePurchase>& Open() const { return open_; }

  private:
    void ShowSheet(const std::string& productId);
    void CloseSheet();
    void Pay();
    void Cancel();
    bool KeepOnTop();
    std::string Text(const char* key) const;

    engine::Engine* engine_ = nullptr;
    Texts texts_;
    bool initialized_ = false;
    std::vector<std::string> products_;
    Listener listener_;
    std::vector<engine::StorePurchase> open_;
    std::string buying_;  // the product on the sheet
    ui::Panel* sheet_ = nullptr;
    engine::Routines::Handle top_ = 0;
};

}  // namespace app
