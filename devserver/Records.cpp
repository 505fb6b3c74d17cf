// Match records: each finished online match is kept in the store for the
// accounts that sat in it, and served back to them alone over the news
// port: GET /replays lists the caller's, GET /replays/<id> gives one.
#include <cctype>
#include <charconv>

#include "devserver/ServerImpl.h"
#include "replay/Rerun.h"

namespace devserver {

namespace {

constexpr std::string_view kReplays = "/replays";
constexpr std::string_view kAccountHeader = "x-account-id";
constexpr std::string_view kHashHeader = "x-account-hash";
constexpr std::size_t kMaxIdDigits = 18;  // below 2^63
constexpr std::size_t kMaxHeaderValue = 256;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The value of header `name` (lower case) in the request head, or nothing.
std::optional<std::string_view> Header(std::string_view head, std::string_view name) {
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos) {
        const std::size_t from = at + 2;
        const std::size_t to = head.find("\r\n", from);
        const std::string_view line =
            head.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && SameName(line.substr(0, colon), name))
            return Trim(line.substr(colon + 1));
        at = to;
    }
    return std::nullopt;
}

}  // namespace

void Server::Impl::KeepRecord(Room& r, const replay::Record& record) {
    std::vector<std::string> accounts;
    for (int i = 0; i < r.seatCount; ++i) {
        const Seat& s = r.seats[static_cast<std::size_t>(i)];
        if (s.used && !s.bot && !s.account.empty()) accounts.push_back(s.account);
    }
    if (accounts.empty()) return;  // nobody to offer it to
    const std::string bytes = replay::Encode(record);
    const RecordEntry entry{0, record.playedAt, static_cast<int>(record.winner),
                            static_cast<int>(record.nicks.size())};
    Transaction tx(store);
    std::int64_t id = 0;
    if (!tx.Begun() || !store.AddRecord(accounts, entry, bytes, &id) || !tx.Commit()) {
        LogLimited("storage", "record of room " + r.code + " not stored: " + store.Error());
        return;
    }
    r.recordId = id;
}

Server::Impl::HttpAnswer Server::Impl::OnReplays(std::string_view route, std::string_view head) {
    if (route != kReplays && route.substr(0, kReplays.size() + 1) != "/replays/")
        return {404, "not found\n"};
    // Who asks: an account and the secret hash it signs in with. Neither is
    // ever logged; a caller that does not prove itself learns nothing else.
    const auto account = Header(head, kAccountHeader);
    const auto hash = Header(head, kHashHeader);
    if (!account || !hash || account->empty() || hash->empty() ||
        account->size() > kMaxHeaderValue || hash->size() > kMaxHeaderValue ||
        !store.CheckSecret(*account, *hash)) {
        return {401, "who are you?\n"};
    }
    if (route == kReplays) {
        std::string body;
        for (const RecordEntry& e : store.RecordsOf(*account)) {
            body += std::to_string(e.id) + ' ' + std::to_string(e.playedAt) + ' ' +
                    std::to_string(e.winner) + ' ' + std::to_string(e.players) + '\n';
        }
        return {200, std::move(body)};
    }
    const std::string_view digits = route.substr(kReplays.size() + 1);
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || digits.size() > kMaxIdDigits || ec != std::errc{} ||
        end != digits.data() + digits.size() || id <= 0 || digits.front() == '+')
        return {400, "bad record id\n"};
    // Another account's record and one that does not exist look the same.
    auto bytes = store.RecordFor(*account, id);
    if (!bytes) return {404, "not found\n"};
    return {200, std::move(*bytes), "application/octet-stream"};
}

}  // namespace devserver
