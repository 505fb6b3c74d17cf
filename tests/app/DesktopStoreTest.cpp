// The desktop's stand-in for a phone store: its sheet over the game, what
// paying and cancelling report, and the receipts it makes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/DesktopStore.h"
#include "engine/DevReceipt.h"
#include "engine/Engine.h"
#include "engine/ui/HitTest.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"

namespace {

using app::DesktopStore;

constexpr double kFrame = 1.0 / 60;
const std::string kGem35 = "com.quorvix.game.gem35";

// The engine owns the store, and `store` is a plain pointer into it that stays good until TearDown
// resets the engine. Everything the store reports lands in `paid`, `failed` and `initialized`,
// which the tests read after running frames by hand, so nothing here waits on real time.
struct DesktopStoreTest : ::testing::Test {
    DesktopStore* store = nullptr;
    std::unique_ptr<engine::Engine> engine;
    std::vector<engine::StorePurchase> paid;
    std::vector<std::string> failed;
    int initialized = 0, gameTaps = 0;

    void SetUp() override {
        engine::Backends b;
        auto s = std::make_unique<DesktopStore>();
        // The pointer has to be taken before the move: afterwards `s` is empty and the engine
        // holds the object.
        store = s.get();
        b.store = std::move(s);
        engine = std::make_unique<engine::Engine>(engine::EngineConfig{}, std::move(b));
        store->Attach(*engine);
        auto& button = engine->canvas().Add<ui::Button>("btnGame");
        // The button covers the whole canvas under the sheet, so a tap that got past the sheet
        // would show up in `gameTaps`.
        button.size = {1080, 1920};
        button.AddListener([this] { ++gameTaps; });
        engine::Store::Listener l;
        // A start that fails adds nothing, so a count of 1 means one successful start.
        l.initialized = [this](bool ok, const std::string&) { initialized += ok ? 1 : 0; };
        l.purchased = [this](const engine::StorePurchase& p) { paid.push_back(p); };
        l.failed = [this](const std::string& id, const std::string& why) {
            failed.push_back(id + ": " + why);
        };
        // Gem80 is left out of this list on purpose of the tests: it is the product the game did
        // not ask for.
        store->Initialize({kGem35, "com.quorvix.game.gem650"}, l);
    }
    void TearDown() override {
        // Detaching needs the store alive, and resetting the engine destroys it, so the order
        // cannot be swapped.
        store->Detach();
        engine.reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame(kFrame);
    }
    ui::Button* Button(const std::string& name) {
        return engine->canvas().FindAs<ui::Button>(std::string(DesktopStore::kSheetName) + "/box/" +
                                                   name);
    }
    std::string Text(const std::string& name) {
        auto* t = engine->canvas().FindAs<ui::Text>(std::string(DesktopStore::kSheetName) +
                                                    "/box/" + name);
        return t ? t->text : "<none>";
    }
};

TEST_F(DesktopStoreTest, StartsOnTheNextFrameAndKnowsOnlyTheGamesProducts) {
    EXPECT_FALSE(store->IsInitialized());
    EXPECT_FALSE(store->Product(kGem35));
    Frames(1);
    EXPECT_EQ(initialized, 1);
    auto p = store->Product(kGem35);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->available);
    EXPECT_EQ(p->price, "€4.99");
    EXPECT_EQ(store->Product("com.quorvix.game.gem650")->price, "€64.99");
    EXPECT_FALSE(store->Product("com.quorvix.game.gem80"));
    // The refusal arrives during Buy itself: no frame runs before `failed` is checked, and no
    // sheet is opened.
    store->Buy("com.quorvix.game.gem80");
    EXPECT_EQ(failed, (std::vector<std::string>{"com.quorvix.game.gem80: ProductUnavailable"}));
    EXPECT_EQ(store->sheet(), nullptr);

    DesktopStore unattached;
    // It begins as true so that the later false proves the listener was called, and called within
    // Initialize, since this store has no engine to run frames for it.
    bool ok = true;
    engine::Store::Listener l;
    l.initialized = [&](bool o, const std::string&) { ok = o; };
    unattached.Initialize({kGem35}, l);
    EXPECT_FALSE(ok) << "a store without the engine does not start";
}

TEST_F(DesktopStoreTest, TheSheetNamesProductAndPriceAndPayingCompletesWithADevelopmentReceipt) {
    Frames(1);
    store->Buy(kGem35);
    Frames(1);
    ASSERT_NE(store->sheet(), nullptr);
    EXPECT_EQ(Text("txtProduct"), "35 IDS_BANKGEMS");
    EXPECT_EQ(Text("txtProductId"), kGem35);
    EXPECT_EQ(Text("txtPrice"), "€4.99");
    // The game underneath takes no tap while the sheet is up, and a second
    // purchase waits for this one.
    for (ui::Vec2 at : {ui::Vec2{540, 300}, ui::Vec2{540, 1700}}) {
        // One point lies low and one high on the 1920-high canvas, both in the middle of its
        // width. What is hit may be any node of the sheet, hence the search for its name in the
        // path.
        ui::Node* hit = ui::HitTest(engine->canvas(), at);
        ASSERT_NE(hit, nullptr);
        EXPECT_NE(hit->Path().find(DesktopStore::kSheetName), std::string::npos) << hit->Path();
    }
    // The refused second purchase leaves the first one's sheet as it was, and that sheet is
    // confirmed below.
    store->Buy(kGem35);
    EXPECT_EQ(failed, (std::vector<std::string>{kGem35 + ": ExistingPurchasePending"}));
    // A pop-up the game opens meanwhile goes under it.
    engine->canvas().Add<ui::Panel>("popUpLate", *engine);
    // The sheet gets back to the end of the canvas's children while a frame runs, so the order is
    // checked after one.
    Frames(1);
    EXPECT_EQ(engine->canvas().children().back().get(), store->sheet());

    ASSERT_TRUE(Button("btnConfirm")->Click());
    Frames(2);
    EXPECT_EQ(store->sheet(), nullptr);
    EXPECT_EQ(engine->canvas().Find(DesktopStore::kSheetName), nullptr);
    ASSERT_EQ(paid.size(), 1u);
    const auto parts = engine::ParseDevReceipt(paid[0].receipt);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->productId, kGem35);
    // A paid purchase stays open until the game confirms it, so at this point both lists hold the
    // same one.
    EXPECT_EQ(store->Open(), paid);

    // Every purchase has a receipt of its own; a confirmed one is closed.
    store->Buy(kGem35);
    // No frame runs between Buy and this press: the sheet and its buttons exist as soon as Buy
    // returns.
    Button("btnConfirm")->Click();
    Frames(1);
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_NE(paid[0].receipt, paid[1].receipt);
    store->Confirm(paid[0]);
    EXPECT_EQ(store->Open(), (std::vector<engine::StorePurchase>{paid[1]}));
    EXPECT_EQ(gameTaps, 0);
}

TEST_F(DesktopStoreTest, CancelAndTheBackKeyPayNothing) {
    Frames(1);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "cancel");
        // Each round starts with an empty list. The second round also shows that a cancelled
        // purchase no longer blocks the next, which would otherwise report
        // ExistingPurchasePending.
        failed.clear();
        store->Buy(kGem35);
        Frames(1);
        if (byKey) {
            // What the game's back key does first: the topmost layer closes.
            EXPECT_TRUE(engine->CloseTopBackLayer());
        } else {
            ASSERT_TRUE(Button("btnCancel")->Click());
        }
        Frames(2);
        EXPECT_EQ(store->sheet(), nullptr);
        EXPECT_EQ(failed, (std::vector<std::string>{kGem35 + ": UserCancelled"}));
    }
    EXPECT_TRUE(paid.empty());
    EXPECT_TRUE(store->Open().empty());
}

// A receipt is "dev:", the product, a slash and the purchase id. The refused forms lack a part,
// hold a space in the product, have an id that is too short or one part too many, or write the
// prefix in capitals.
TEST(DevReceipt, OneFormForBothSidesAndNothingElseParses) {
    const std::string r = engine::DevReceipt("com.quorvix.game.gem35", "0123456789abcdef");
    EXPECT_EQ(r, "dev:com.quorvix.game.gem35/0123456789abcdef");
    EXPECT_EQ(engine::ParseDevReceipt(r),
              (engine::DevReceiptParts{"com.quorvix.game.gem35", "0123456789abcdef"}));
    for (const char* bad : {"", "dev:", "dev:com.quorvix.game.gem35", "receipt-x-1",
                            "dev:/0123456789", "dev:a b/0123456789", "dev:gem35/short",
                            "dev:gem35/0123456789/extra", "DEV:gem35/0123456789"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(engine::ParseDevReceipt(bad));
    }
    // Making a receipt refuses the same short id that parsing does, and answers with an empty
    // string.
    EXPECT_EQ(engine::DevReceipt("gem35", "short"), "");
    std::set<std::string> ids;
    // A set drops duplicates, so 100 entries left after 100 insertions means that no id came
    // twice.
    for (int i = 0; i < 100; ++i) ids.insert(engine::NewDevPurchaseId());
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_EQ(engine::NewDevPurchaseId().size(), 32u);
}

}  // namespace
