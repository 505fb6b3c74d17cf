/*
 * Turns a match record into a compact byte string and back, and collects one while a match is
 * played. Recorder gathers presses and chat between Begin and Finish; Encode writes the result as
 * little-endian fields followed by a checksum. Decode runs the same fields through ReadBody, which
 * tests values as it goes, and hands out a record only if the body, its length and the checksum
 * all agree. The field order in Encode and ReadBody must change together.
 */
#include "replay/Record.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"

namespace replay {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'R', 'P'};

// 32-bit FNV-1a. The multiplication wraps modulo 2^32 by design, and the unsigned char loop
// variable keeps bytes above 127 from being sign-extended.
uint32_t Fnv1a(std::string_view bytes) {
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

class Writer {
  public:
    void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void Bytes(std::string_view s) { out.append(s); }
    std::string out;

  private:
    // Lowest byte first, whatever the host's byte order: U16(0x0102) appends 02 then 01.
    void Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
};

// Every read says whether the bytes were there; the first failure names the
// field, and the decoder stops there.
class Reader {
  public:
    explicit Reader(std::string_view b) : bytes_(b) {}
    bool U8(uint8_t& v, const char* field) {
        uint64_t x = 0;
        if (!Le(x, 1, field)) return false;
        v = static_cast<uint8_t>(x);
        return true;
    }
    bool U16(uint16_t& v, const char* field) {
        uint64_t x = 0;
        if (!Le(x, 2, field)) return false;
        v = static_cast<uint16_t>(x);
        return true;
    }
    bool U32(uint32_t& v, const char* field) {
        uint64_t x = 0;
        if (!Le(x, 4, field)) return false;
        v = static_cast<uint32_t>(x);
        return true;
    }
    bool U64(uint64_t& v, const char* field) { return Le(v, 8, field); }
    bool Bytes(std::string& s, size_t n, const char* field) {
        // Comparing with what is left, rather than adding n to pos_, cannot overflow.
        if (Left() < n) return Fail(field, "cut short");
        s.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    bool Fail(const char* field, const char* why) {
        // A later failure does not replace the first, so the log names the field where decoding
        // went wrong.
        if (failed_.empty()) failed_ = fmt::format("failed on '{}': {}", field, why);
        return false;
    }
    size_t Left() const { return bytes_.size() - pos_; }
    size_t Pos() const { return pos_; }
    const std::string& Failure() const { return failed_; }

  private:
    // On failure neither v nor the position changes. Bytes go through unsigned char before
    // widening, otherwise one above 127 would smear ones over the higher bits.
    bool Le(uint64_t& v, int n, const char* field) {
        if (Left() < static_cast<size_t>(n)) return Fail(field, "cut short");
        v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += static_cast<size_t>(n);
        return true;
    }
    std::string_view bytes_;
    size_t pos_ = 0;
    std::string failed_;
};

// None is tested on its own, beside the run of values up to Politician.
bool ValidWinner(uint8_t w) {
    return w <= static_cast<uint8_t>(rules::Winner::Politician) ||
           w == static_cast<uint8_t>(rules::Winner::None);
}

// On failure rec is left partly filled, so the caller must discard it. Values are checked before
// they are cast to enums or used as seats.
bool ReadBody(Reader& r, Record& rec) {
    std::string magic;
    if (!r.Bytes(magic, 4, "magic")) return false;
    if (magic != std::string_view(kMagic, 4)) return r.Fail("magic", "not a match record");
    uint16_t format = 0;
    if (!r.U16(format, "format")) return false;
    if (format != kFormatVersion) return r.Fail("format", "another format version");
    if (!r.U16(rec.rulesVersion, "rules")) return false;
    // Refused here rather than converted, so raising kRulesVersion makes older records unreadable.
    if (rec.rulesVersion != kRulesVersion) return r.Fail("rules", "recorded by other rules");
    uint64_t playedAt = 0;
    if (!r.U64(rec.seed, "seed") || !r.U64(rec.stream, "stream") || !r.U64(playedAt, "playedAt"))
        return false;
    rec.playedAt = static_cast<int64_t>(playedAt);
    uint8_t flags = 0, winner = 0, players = 0;
    if (!r.U8(flags, "flags")) return false;
    // Bit 0 marks an online match and bit 1 says that a block of wishes follows the nicks, so 3 is
    // the highest valid value.
    if (flags > 3) return r.Fail("flags", "unknown flag");
    rec.online = (flags & 1) != 0;
    if (!r.U8(winner, "winner")) return false;
    if (!ValidWinner(winner)) return r.Fail("winner", "not a winner");
    rec.winner = static_cast<rules::Winner>(winner);
    if (!r.U8(players, "players")) return false;
    if (players < rules::kMinPlayers || players > rules::kMaxSeats)
        return r.Fail("players", "not a table size");
    for (int i = 0; i < players; ++i) {
        uint8_t len = 0;
        std::string nick;
        if (!r.U8(len, "nick") || !r.Bytes(nick, len, "nick")) return false;
        if (len > kMaxNickBytes) return r.Fail("nick", "too long");
        uint8_t mask = 0;
        if (!r.U8(mask, "mask")) return false;
        rec.nicks.push_back(std::move(nick));
        rec.masks.push_back(mask);
    }
    // Without bit 1 the loop does not run and wishes stays empty.
    for (int i = 0; (flags & 2) != 0 && i < players; ++i) {
        uint8_t wish = 0;
        if (!r.U8(wish, "wish")) return false;
        if (wish > static_cast<uint8_t>(rules::Role::Philosopher))
            return r.Fail("wish", "not a role");
        rec.wishes.push_back(wish);
    }
    uint32_t count = 0;
    if (!r.U32(rec.steps, "steps")) return false;
    if (rec.steps > kMaxSteps) return r.Fail("steps", "longer than any match");
    if (!r.U32(count, "presses")) return false;
    // Counts are held to the bytes that are left before anything is reserved.
    if (count > r.Left() / 8) return r.Fail("presses", "more than the record holds");
    // A press takes 8 bytes, four for the step and one for each of its four other fields. With 80
    // bytes left, a count above 10 is refused, which bounds this allocation by the input's size.
    rec.presses.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Press p;
        uint8_t kind = 0;
        if (!r.U32(p.step, "press.step") || !r.U8(kind, "press.kind") ||
            !r.U8(p.seat, "press.seat") || !r.U8(p.target, "press.target") ||
            !r.U8(p.option, "press.option"))
            return false;
        // Steps may repeat but not go back. A step equal to rec.steps is valid, since
        // Recorder::Press stamps the current step count.
        if (p.step > rec.steps || (!rec.presses.empty() && p.step < rec.presses.back().step))
            return r.Fail("press.step", "out of order");
        if (kind < 1 || kind > static_cast<uint8_t>(PressKind::LegendKill))
            return r.Fail("press.kind", "not a press");
        p.kind = static_cast<PressKind>(kind);
        if (p.seat >= players) return r.Fail("press.seat", "not a seat");
        if (p.target >= players) return r.Fail("press.target", "not a seat");
        if (p.option > 2) return r.Fail("press.option", "not an option");
        rec.presses.push_back(p);
    }
    if (!r.U32(count, "lines")) return false;
    // Seven bytes is the smallest chat line: four of time, one of seat, two of length and an empty
    // text.
    if (count > r.Left() / 7) return r.Fail("lines", "more than the record holds");
    for (uint32_t i = 0; i < count; ++i) {
        ChatLine line;
        uint16_t len = 0;
        if (!r.U32(line.ms, "line.ms") || !r.U8(line.seat, "line.seat") ||
            !r.U16(len, "line.text") || !r.Bytes(line.text, len, "line.text"))
            return false;
        // Unlike a press, a chat line may carry 255 in place of a seat at the table.
        if (line.seat >= players && line.seat != 255) return r.Fail("line.seat", "not a seat");
        if (len > kMaxChatBytes) return r.Fail("line.text", "too long");
        rec.chat.push_back(std::move(line));
    }
    return true;
}

}  // namespace

// Seats, options and the table size are written unchecked; a record outside the limits encodes but
// is refused by Decode.
std::string Encode(const Record& rec) {
    Writer w;
    w.Bytes(std::string_view(kMagic, 4));
    w.U16(kFormatVersion);
    w.U16(rec.rulesVersion);
    w.U64(rec.seed);
    w.U64(rec.stream);
    w.U64(static_cast<uint64_t>(rec.playedAt));
    // Wishes are stored only when there is one per nick and at least one is not zero. A list of
    // zeros therefore comes back from Decode as an empty one.
    const bool wishes =
        rec.wishes.size() == rec.nicks.size() &&
        std::any_of(rec.wishes.begin(), rec.wishes.end(), [](uint8_t v) { return v != 0; });
    w.U8((rec.online ? 1 : 0) | (wishes ? 2 : 0));
    w.U8(static_cast<uint8_t>(rec.winner));
    w.U8(static_cast<uint8_t>(rec.nicks.size()));
    for (size_t i = 0; i < rec.nicks.size(); ++i) {
        // Cut to the limit ReadBody enforces, so a long nick is shortened rather than making the
        // record unreadable. A missing mask is written as 0.
        const std::string_view cut = std::string_view(rec.nicks[i]).substr(0, kMaxNickBytes);
        w.U8(static_cast<uint8_t>(cut.size()));
        w.Bytes(cut);
        w.U8(i < rec.masks.size() ? rec.masks[i] : 0);
    }
    for (size_t i = 0; wishes && i < rec.wishes.size(); ++i) w.U8(rec.wishes[i]);
    w.U32(rec.steps);
    w.U32(static_cast<uint32_t>(rec.presses.size()));
    for (const Press& p : rec.presses) {
        w.U32(p.step);
        w.U8(static_cast<uint8_t>(p.kind));
        w.U8(p.seat);
        w.U8(p.target);
        w.U8(p.option);
    }
    w.U32(static_cast<uint32_t>(rec.chat.size()));
    for (const ChatLine& line : rec.chat) {
        const std::string_view cut = std::string_view(line.text).substr(0, kMaxChatBytes);
        w.U32(line.ms);
        w.U8(line.seat);
        w.U16(static_cast<uint16_t>(cut.size()));
        w.Bytes(cut);
    }
    // The hash is computed before its own four bytes are appended, so it covers everything ahead
    // of them.
    w.U32(Fnv1a(w.out));
    return std::move(w.out);
}

std::optional<Record> Decode(std::string_view bytes, std::string_view source) {
    // The check comes first: a damaged byte anywhere is refused before any
    // field of it is believed. What a damaged record fails on is still read
    // out below when the check itself is what is missing.
    Record rec;
    // The last four bytes are held back so that the body cannot consume the checksum as fields.
    // The body is parsed before the checksum is compared, but into a local record that is returned
    // only once both pass.
    Reader r(bytes.size() >= 4 ? bytes.substr(0, bytes.size() - 4) : bytes);
    bool ok = ReadBody(r, rec);
    if (ok && bytes.size() < 4) ok = r.Fail("check", "cut short");
    // The body must end exactly where the checksum starts.
    if (ok && r.Left() != 0) ok = r.Fail("check", "bytes after the record");
    if (ok) {
        Reader tail(bytes.substr(bytes.size() - 4));
        uint32_t check = 0;
        tail.U32(check, "check");
        if (check != Fnv1a(bytes.substr(0, bytes.size() - 4)))
            ok = r.Fail("check", "the bytes do not match their check");
    }
    if (!ok) {
        engine::Log("replay: refused {}: {}", source, r.Failure());
        return std::nullopt;
    }
    return rec;
}

// Starting again discards whatever an earlier recording held.
void Recorder::Begin(uint64_t seed, uint64_t stream, std::vector<std::string> nicks,
                     int64_t playedAt, std::vector<uint8_t> masks) {
    record_ = Record{};
    record_.seed = seed;
    record_.stream = stream;
    // This has to come before nicks is moved from, while its size still gives the number of seats.
    masks.resize(nicks.size(), 0);
    record_.nicks = std::move(nicks);
    record_.masks = std::move(masks);
    record_.playedAt = playedAt;
    on_ = true;
}

void Recorder::Press(PressKind kind, int seat, int target, int option) {
    if (!on_) return;
    // The press is stamped with the steps counted so far, so that count must not fall during a
    // recording or ReadBody will refuse the order.
    record_.presses.push_back({record_.steps, kind, static_cast<uint8_t>(seat),
                               static_cast<uint8_t>(target), static_cast<uint8_t>(option)});
}

// Returns false when the line was not kept, either because no recording is on or because the chat
// is full. A seat of -1 becomes 255 in the cast, the value ReadBody accepts beside real seats.
bool Recorder::Chat(uint32_t ms, int seat, std::string text) {
    if (!on_ || record_.chat.size() >= kMaxChatLines) return false;
    // text[n] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut moves
    // back to that letter's lead byte, so a two-byte letter across the limit goes entirely and the
    // text ends one byte short of it.
    if (text.size() > kMaxChatBytes) {
        // Cut on a character boundary: no half letter at the end.
        size_t n = kMaxChatBytes;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        text.resize(n);
    }
    record_.chat.push_back({ms, static_cast<uint8_t>(seat), std::move(text)});
    return true;
}

// Returns a copy; the recorder keeps its own until the next Begin, and presses or chat arriving in
// between are ignored.
Record Recorder::Finish(rules::Winner winner) {
    on_ = false;
    record_.winner = winner;
    return record_;
}

}  // namespace replay
