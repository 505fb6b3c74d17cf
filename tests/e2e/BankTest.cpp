// Gems bought through the store against the development server: one purchase
// from the main menu, and the client killed at every step between the
// store's payment and the server's answer, then started again on the same
// phone (its stored preferences' file and its store), ending each time with
// the gems credited exactly once and nothing left open.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "E2E.h"
#include "economy/Purchaser.h"
#include "shop/BankPanel.h"
#include "shop/PopUpProductPanel.h"

namespace e2e {
namespace {

constexpr int kBundle = 1;  // 35 gems
constexpr int kBundleGems = 35;

class E2EBank : public E2ETest {
  protected:
    void SetUp() override {
        E2ETest::SetUp();
        prefsPath_ = dbPath_ + ".prefs.json";
        std::filesystem::remove(prefsPath_);
        // The account the phone signs in with, on its disk from the start.
        engine::Prefs p(prefsPath_);
        for (const auto& [k, v] : Account("gemma", &id_)) p.SetString(k, v);
        ASSERT_TRUE(p.Save());
        gems_ = Load(id_)->gems;
    }
    void TearDown() override {
        std::filesystem::remove(prefsPath_);
        E2ETest::TearDown();
    }

    std::unique_ptr<Client> Start(bool holdPurchases = false) {
        Phone phone{prefsPath_, shelf_, [this, holdPurchases](engine::FakeStore& s) {
                        s.holdPurchases = holdPurchases;
                        s.reportsOpen = storeReports_;
                    }};
        auto c = std::make_unique<Client>(
            Port(), std::vector<std::pair<std::string, std::string>>{}, nullptr, phone);
        EXPECT_TRUE(c->Until([&] { return c->gm->lobbyViews.storeStarts > 0; }));
        return c;
    }
    // The process dies: what it had written is on the disk and nothing
    // more. (Shutting down would save the preferences; a kill does not.)
    void Kill(std::unique_ptr<Client>& c) {
        std::ifstream in(prefsPath_, std::ios::binary);
        const std::string disk((std::istreambuf_iterator<char>(in)), {});
        in.close();
        c.reset();
        std::ofstream(prefsPath_, std::ios::binary | std::ios::trunc) << disk;
    }
    // Through the main menu to the gem bundle's buy button; the store's sheet is up.
    void Buy(Client& c) {
        ASSERT_TRUE(
            c.Until([&] { return c.OnScreen(c.gm->mainPanel) && !c.Shown("LoadingScreen"); }));
        ASSERT_TRUE(c.Ok("tap mainPanel/btnBankGem"));
        auto* bank = c.gm->navigator.Find<BankPanel>();
        ASSERT_TRUE(c.Until([&] { return c.OnScreen(bank); }));
        ASSERT_TRUE(c.Ok("tap bankPanel/itemView/content/" + std::to_string(kBundle)));
        ASSERT_TRUE(c.Shown("popUpProductPanel"));
        ASSERT_EQ(c.Text("popUpProductPanel/box/lbTitle"), "GEM");
        ASSERT_TRUE(c.Ok("tap popUpProductPanel/box/btnBuy"));
    }
    // Signed in again on the same phone: everything settles.
    void Settled(Client& c, int credited, bool storeReports) {
        EXPECT_TRUE(c.Until([&] {
            return c.gm->purchaser->Pending().empty() && c.gm->purchaser->AwaitingAnswers() == 0 &&
                   (shelf_->open.empty() || !storeReports);
        }));
        EXPECT_TRUE(economy::Purchaser::GetTransactions(c.engine->prefs()).empty());
        EXPECT_TRUE(Eventually([&] { return Load(id_)->gems == gems_ + credited; }));
        EXPECT_TRUE(c.Until([&] { return c.gm->lobbyViews.bank.gem == gems_ + credited; }));
        c.Wait(2.5);
        EXPECT_EQ(c.Text("mainPanel/txtGem"), std::to_string(gems_ + credited));
    }

    std::string prefsPath_, id_;
    int gems_ = 0;
    bool storeReports_ = true;
    std::shared_ptr<engine::FakeStoreShelf> shelf_ = std::make_shared<engine::FakeStoreShelf>();
};

TEST_F(E2EBank, AGemBundleBoughtFromTheMenuIsCreditedOnceAndEveryGemTextAgrees) {
    auto c = Start(true);
    Buy(*c);
    // The store's sheet is up; paying is the player's.
    ASSERT_EQ(c->store->HeldPurchases(), 1u);
    c->store->CompletePurchases();
    EXPECT_TRUE(c->Shown("LoadingScreen"));
    ASSERT_TRUE(c->Until([&] { return c->gm->purchaser->Pending().empty(); }));
    EXPECT_FALSE(c->Shown("LoadingScreen"));
    ASSERT_EQ(shelf_->confirmed.size(), 1u);
    EXPECT_TRUE(shelf_->open.empty());
    const std::string gems = std::to_string(gems_ + kBundleGems);
    EXPECT_TRUE(c->Until([&] { return c->Text("bankPanel/txtGem") == gems; }));
    EXPECT_EQ(Load(id_)->gems, gems_ + kBundleGems);
    EXPECT_EQ(c->gm->lobbyViews.shop.gem, gems_ + kBundleGems);
    // The back key closes the bundle's pop-up, then leaves the bank.
    ASSERT_TRUE(c->Ok("key back"));
    c->Frame();
    EXPECT_FALSE(c->Shown("popUpProductPanel"));
    ASSERT_TRUE(c->Ok("key back"));
    ASSERT_TRUE(c->Until([&] { return c->OnScreen(c->gm->mainPanel); }));
    c->Wait(2.5);
    EXPECT_EQ(c->Text("mainPanel/txtGem"), gems);
}

// Where the client dies, between tapping pay and the purchase being closed.
enum class Step {
    OnTheSheet,           // nothing paid yet
    PaidUntold,           // the store was paid; the game never heard of it
    RecordedUnsent,       // written to the record while the lobby was away
    SentUnanswered,       // the receipt is on its way; the server has not read it
    CreditedUnread,       // the server credited it; its answer waits unread
    AnsweredUnconfirmed,  // the answer was handled; the store never heard of it
    Finished,
};

// Twice: with a store that reports its open purchases again at every start,
// as the phone stores do, and with one that forgets them between runs, as
// the desktop's does, where the game's own record alone carries them (a
// purchase the game never heard of is then the store's to lose).
TEST_F(E2EBank, AClientKilledAtAnyStepEndsWithTheGemsCreditedExactlyOnce) {
    const Step steps[] = {Step::OnTheSheet,     Step::PaidUntold,     Step::RecordedUnsent,
                          Step::SentUnanswered, Step::CreditedUnread, Step::AnsweredUnconfirmed,
                          Step::Finished};
    int credited = 0;
    for (const bool reports : {true, false}) {
        for (Step step : steps) {
            if (!reports && step == Step::PaidUntold) continue;
            storeReports_ = reports;
            SCOPED_TRACE(std::string(reports ? "reporting store" : "forgetful store") + ", step " +
                         std::to_string(static_cast<int>(step)));
            auto c = Start(true);
            Buy(*c);
            ASSERT_EQ(c->store->HeldPurchases(), 1u);
            switch (step) {
                case Step::OnTheSheet:
                    Kill(c);
                    break;
                case Step::PaidUntold:
                    c->store->CompletePurchases(false);
                    Kill(c);
                    break;
                case Step::RecordedUnsent:
                    c->gm->link.ServerLobby->Disconnect();
                    c->store->CompletePurchases();
                    ASSERT_EQ(c->gm->purchaser->AwaitingAnswers(), 0u);
                    Kill(c);
                    break;
                case Step::SentUnanswered:
                    // The server's loop waits for the store's lock meanwhile.
                    S().WithStore([&](devserver::Store&) {
                        c->store->CompletePurchases();
                        EXPECT_EQ(c->gm->purchaser->AwaitingAnswers(), 1u);
                        Kill(c);
                    });
                    break;
                case Step::CreditedUnread:
                    c->store->CompletePurchases();
                    ASSERT_TRUE(Eventually(
                        [&] { return Load(id_)->gems == gems_ + credited + kBundleGems; }));
                    Kill(c);
                    break;
                case Step::AnsweredUnconfirmed:
                    c->store->dropConfirms = true;
                    c->store->CompletePurchases();
                    ASSERT_TRUE(c->Until([&] { return c->gm->purchaser->Pending().empty(); }));
                    ASSERT_EQ(shelf_->open.size(), 1u);
                    Kill(c);
                    break;
                case Step::Finished:
                    c->store->CompletePurchases();
                    ASSERT_TRUE(c->Until([&] { return c->gm->purchaser->Pending().empty(); }));
                    Kill(c);
                    break;
            }
            if (step != Step::OnTheSheet) credited += kBundleGems;
            auto again = Start();
            Settled(*again, credited, reports);
            again.reset();
            // What a forgetful store left open after a lost confirmation is its own.
            shelf_->open.clear();
        }
    }
    EXPECT_EQ(shelf_->bought.size(), 13u);
    EXPECT_GE(LogLines("already credited").size(), 4u);
}

}  // namespace
}  // namespace e2e
