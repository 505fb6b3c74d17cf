/*
 * Loads the client's content tables from a folder and boils them down to the counts, ranks and
 * prices the catalogue is built from. Entries are copied in table order, because a position in
 * these lists is the GameID. The summary holds copies, so the loaded tables can go when the
 * function returns.
 */
#include "devserver/ContentLoader.h"

#include "economy/tables/ContentTables.h"

namespace devserver {

std::optional<ContentSummary> LoadContentSummary(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        error = "no content folder given";
        return std::nullopt;
    }
    auto result = economy::ContentTables::LoadFromDir(dir);
    if (!result.ok()) {
        error = result.error.ToString();
        return std::nullopt;
    }
    const auto& t = *result.tables;
    // Ranks are 16-bit characters in the tables; one outside ASCII becomes '?' rather than being
    // cut down to some other letter.
    auto rank = [](char16_t r) { return r < 128 ? static_cast<char>(r) : '?'; };
    ContentSummary c;
    for (const auto& m : t.Masks) c.maskRanks.push_back(rank(m.Rank));
    for (const auto& f : t.Frames) c.frameRanks.push_back(rank(f.Rank));
    for (const auto& tb : t.Tombs) c.tombRanks.push_back(rank(tb.Rank));
    for (std::size_t i = 0; i < t.Emotes.size(); ++i) {
        const auto& e = t.Emotes[i];
        // The role pictures of the role wheel live in an emote pack; nobody buys them.
        const bool sold = static_cast<int>(i) != economy::ContentTables::RolePicturePack;
        // An unsold pack still takes its place in the list, or the GameIDs after it would shift.
        c.emotePacks.push_back({e.PackID, static_cast<int>(e.Emotes.size()), sold});
    }
    for (const auto& p : t.Packs) c.packIds.push_back(p.PackID);
    for (const auto& b : t.Boosts) c.boostIds.push_back(b.PackID);
    for (const auto& g : t.Gifts) c.giftPrices.push_back(g.price);
    for (const auto& co : t.Coins) c.coins.push_back({co.count, co.price});
    for (const auto& g : t.Gems) c.gemCounts.push_back(g.count);
    c.rankBadges = static_cast<int>(t.Ranks.size());
    for (const auto& s : t.PassCultSeasons)
        c.cultLevels.push_back(static_cast<int>(s.PassCult.size()));
    return c;
}

}  // namespace devserver
