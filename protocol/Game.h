#pragma once
// FT_GAME, the game socket. Messages the server sends carry the plain name of
// their sub-code; what a seated client asks for ends in Request. Where one
// sub-code travels both ways (skip, emote, gift) the two layouts differ.
// The layout comment beside each message is the wire order: byte is an
// unsigned 8-bit field, flag a byte where 1 is yes, seat a byte 0..9 (checked
// here), str16 an Int16-prefixed string, str8 a byte-prefixed one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/Message.h"

namespace protocol::game {

// ---------------------------------------------------------------- server to client

// str16 channel, str16 nick, seat, byte mask, byte frame, byte background, byte tomb,
// flag connected, flag dead, int32 level, int32 exp, int32 levelExp, byte rank,
// byte bestRole, int16 winRatio, int32 nickQueue, byte gift (255 none), int32 coins,
// flag moderator, byte showRank, str16 about
struct MyInfo {
    PROTOCOL_MESSAGE(FT_GAME, GAME_MYINFO);
    std::string channel{};
    std::string nick{};
    std::uint8_t seat = 0;
    std::uint8_t mask = 0, frame = 0, background = 0, tomb = 0;
    bool connected = false, dead = false;
    std::int32_t level = 0, exp = 0, levelExp = 0;
    std::uint8_t rank = 0, bestRole = 0;
    std::int16_t winRatio = 0;
    std::int32_t nickQueue = 0;
    std::uint8_t gift = 255;
    std::int32_t coins = 0;
    bool moderator = false;
    std::uint8_t showRank = 0;
    std::string about{};

    void Write(FPacket& p) const;
    static MyInfo Read(Reader& r);
    bool operator==(const MyInfo&) const = default;
};

// byte result; result 1 (SUCCESS): str16 code, byte roomType, flag voice
struct Login {
    PROTOCOL_MESSAGE(FT_GAME, GAME_LOGIN);
    std::uint8_t result = D::SUCCESS;
    std::string code{};
    std::uint8_t roomType = 0;
    bool voice = false;

    void Write(FPacket& p) const;
    static Login Read(Reader& r);
    bool operator==(const Login&) const = default;
};

// str16 nick, seat, byte mask, byte frame, byte background, byte tomb, flag connected,
// flag dead, int32 level, int32 exp, int32 levelExp, byte rank, byte bestRole,
// int16 winRatio, int32 nickQueue, byte gift (255 none), flag moderator, byte showRank,
// str16 about
struct UserIn {
    PROTOCOL_MESSAGE(FT_GAME, GAME_USERIN);
    std::string nick{};
    std::uint8_t seat = 0;
    std::uint8_t mask = 0, frame = 0, background = 0, tomb = 0;
    bool connected = false, dead = false;
    std::int32_t level = 0, exp = 0, levelExp = 0;
    std::uint8_t rank = 0, bestRole = 0;
    std::int16_t winRatio = 0;
    std::int32_t nickQueue = 0;
    std::uint8_t gift = 255;
    bool moderator = false;
    std::uint8_t showRank = 0;
    std::string about{};

    void Write(FPacket& p) const;
    static UserIn Read(Reader& r);
    bool operator==(const UserIn&) const = default;
};

// seat
struct UserOut {
    PROTOCOL_MESSAGE(FT_GAME, GAME_USEROUT);
    std::uint8_t seat = 0;

    void Write(FPacket& p) const;
    static UserOut Read(Reader& r);
    bool operator==(const UserOut&) const = default;
};

// (nothing)
struct Start {
    PROTOCOL_MESSAGE(FT_GAME, GAME_START);

    void Write(FPacket& p) const;
    static Start Read(Reader& r);
    bool operator==(const Start&) const = default;
};

// byte tour, then by tour:
//   1: byte unused, 9 x int32 chalices    2: byte role, byte countdown
//   3, 4, 5, 7, 9, 14: byte countdown     6: seat leader, byte countdown
//   8: byte role (the one acting), byte countdown
//   15: byte countdown, flag legendUsed
//   16, 19: byte count, seat firstDefender, [seat secondDefender when count = 2],
//           byte countdown
//   17, 18: seat defender, byte countdown
//   anything else: nothing more
struct Round {
    PROTOCOL_MESSAGE(FT_GAME, GAME_ROUND);
    std::uint8_t tour = 0;
    std::uint8_t countdown = 0;
    std::uint8_t unused = 0;
    std::array<std::int32_t, 9> chalices{};
    std::uint8_t role = 0;
    std::uint8_t leader = 0;
    bool legendUsed = false;
    std::uint8_t count = 0;
    std::uint8_t firstDefender = 0, secondDefender = 0;
    std::uint8_t defender = 0;

    void Write(FPacket& p) const;
    static Round Read(Reader& r);
    bool operator==(const Round&) const = default;
};

// byte reason, then by reason:
//   1 (ghost), 2 (love), 4 (hang): seat victim, byte duration
//   3 (legend): seat victim, byte count, [seat lover when count = 2], byte duration
//   5 (healed), 6 (unhanged): byte duration
//   anything else: nothing more
struct Dead {
    PROTOCOL_MESSAGE(FT_GAME, GAME_DEAD);
    std::uint8_t reason = 0;
    std::uint8_t victim = 0;
    std::uint8_t count = 0;
    std::uint8_t lover = 0;
    std::uint8_t duration = 0;

    void Write(FPacket& p) const;
    static Dead Read(Reader& r);
    bool operator==(const Dead&) const = default;
};

// seat, byte duration
struct Alive {
    PROTOCOL_MESSAGE(FT_GAME, GAME_ALIVE);
    std::uint8_t seat = 0;
    std::uint8_t duration = 0;

    void Write(FPacket& p) const;
    static Alive Read(Reader& r);
    bool operator==(const Alive&) const = default;
};

// seat, byte role
struct ShowRole {
    PROTOCOL_MESSAGE(FT_GAME, GAME_SHOWROLE);
    std::uint8_t seat = 0;
    std::uint8_t role = 0;

    void Write(FPacket& p) const;
    static ShowRole Read(Reader& r);
    bool operator==(const ShowRole&) const = default;
};

// seat, byte role (only its camp is shown)
struct ShowTeam {
    PROTOCOL_MESSAGE(FT_GAME, GAME_SHOWTEAM);
    std::uint8_t seat = 0;
    std::uint8_t role = 0;

    void Write(FPacket& p) const;
    static ShowTeam Read(Reader& r);
    bool operator==(const ShowTeam&) const = default;
};

// byte winner (0 evil, 1 good, 2 politician, 3 called off), byte countdown; unless called
// off: byte count (at most 10), count x byte role, flag isWin, int32 coins, int32 exp,
// int32 oldLevel, int32 oldExp, int32 oldLevelExp, int32 newLevel, int32 newExp,
// int32 newLevelExp, byte kind; kind 2 (ranked): int32 oldRating, int32 newRating, byte rank
struct Done {
    PROTOCOL_MESSAGE(FT_GAME, GAME_DONE);
    static constexpr std::uint8_t kCalledOff = 3;
    static constexpr std::uint8_t kRanked = 2;
    std::uint8_t winner = 0;
    std::uint8_t countdown = 0;
    std::vector<std::uint8_t> roles{};
    bool isWin = false;
    std::int32_t coins = 0, exp = 0;
    std::int32_t oldLevel = 0, oldExp = 0, oldLevelExp = 0;
    std::int32_t newLevel = 0, newExp = 0, newLevelExp = 0;
    std::uint8_t kind = 1;
    std::int32_t oldRating = 0, newRating = 0;
    std::uint8_t rank = 0;

    bool CalledOff() const { return winner == kCalledOff; }
    void Write(FPacket& p) const;
    static Done Read(Reader& r);
    bool operator==(const Done&) const = default;
};

// byte seconds (0: the countdown was called off)
struct Starting {
    PROTOCOL_MESSAGE(FT_GAME, GAME_STARTING);
    std::uint8_t seconds = 0;

    void Write(FPacket& p) const;
    static Starting Read(Reader& r);
    bool operator==(const Starting&) const = default;
};

// seat (a fellow demon)
struct Demons {
    PROTOCOL_MESSAGE(FT_GAME, GAME_DEMONS);
    std::uint8_t seat = 0;

    void Write(FPacket& p) const;
    static Demons Read(Reader& r);
    bool operator==(const Demons&) const = default;
};

// seat voter
struct Skip {
    PROTOCOL_MESSAGE(FT_GAME, GAME_SKIP);
    std::uint8_t voter = 0;

    void Write(FPacket& p) const;
    static Skip Read(Reader& r);
    bool operator==(const Skip&) const = default;
};

// seat first, seat second
struct ShowLove {
    PROTOCOL_MESSAGE(FT_GAME, GAME_SHOWLOVE);
    std::uint8_t first = 0;
    std::uint8_t second = 0;

    void Write(FPacket& p) const;
    static ShowLove Read(Reader& r);
    bool operator==(const ShowLove&) const = default;
};

// seat voter, seat target
struct VoteNew {
    PROTOCOL_MESSAGE(FT_GAME, GAME_VOTENEW);
    std::uint8_t voter = 0;
    std::uint8_t target = 0;

    void Write(FPacket& p) const;
    static VoteNew Read(Reader& r);
    bool operator==(const VoteNew&) const = default;
};

// (nothing)
struct RoleBlocked {
    PROTOCOL_MESSAGE(FT_GAME, GAME_ROLEBLOCKED);

    void Write(FPacket& p) const;
    static RoleBlocked Read(Reader& r);
    bool operator==(const RoleBlocked&) const = default;
};

// seat, byte pack, byte emote
struct Emote {
    PROTOCOL_MESSAGE(FT_GAME, GAME_EMOTE);
    std::uint8_t seat = 0;
    std::uint8_t pack = 0;
    std::uint8_t emote = 0;

    void Write(FPacket& p) const;
    static Emote Read(Reader& r);
    bool operator==(const Emote&) const = default;
};

// seat sender, seat target, byte gift
struct Gift {
    PROTOCOL_MESSAGE(FT_GAME, GAME_GIFT);
    std::uint8_t sender = 0;
    std::uint8_t target = 0;
    std::uint8_t gift = 0;

    void Write(FPacket& p) const;
    static Gift Read(Reader& r);
    bool operator==(const Gift&) const = default;
};

// int32 coins
struct Coin {
    PROTOCOL_MESSAGE(FT_GAME, GAME_COIN);
    std::int32_t coins = 0;

    void Write(FPacket& p) const;
    static Coin Read(Reader& r);
    bool operator==(const Coin&) const = default;
};

// ---------------------------------------------------------------- client to server

// seat target, byte option (the Eros's first lover; the Hand's 1 captive, 2 follow; else 0)
struct VoteRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_VOTE);
    std::uint8_t target = 0;
    std::uint8_t option = 0;

    void Write(FPacket& p) const;
    static VoteRequest Read(Reader& r);
    bool operator==(const VoteRequest&) const = default;
};

// (nothing)
struct SkipRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_SKIP);

    void Write(FPacket& p) const;
    static SkipRequest Read(Reader& r);
    bool operator==(const SkipRequest&) const = default;
};

// seat target
struct LegendKillRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_LEGENDKILL);
    std::uint8_t target = 0;

    void Write(FPacket& p) const;
    static LegendKillRequest Read(Reader& r);
    bool operator==(const LegendKillRequest&) const = default;
};

// byte chalice (the role wished for)
struct ChaliceRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_CHALICE);
    std::uint8_t chalice = 0;

    void Write(FPacket& p) const;
    static ChaliceRequest Read(Reader& r);
    bool operator==(const ChaliceRequest&) const = default;
};

// byte pack, byte emote
struct EmoteRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_EMOTE);
    std::uint8_t pack = 0;
    std::uint8_t emote = 0;

    void Write(FPacket& p) const;
    static EmoteRequest Read(Reader& r);
    bool operator==(const EmoteRequest&) const = default;
};

// seat target, byte gift
struct GiftRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_GIFT);
    std::uint8_t target = 0;
    std::uint8_t gift = 0;

    void Write(FPacket& p) const;
    static GiftRequest Read(Reader& r);
    bool operator==(const GiftRequest&) const = default;
};

// str8 nick, int32 number (the nick queue)
struct KickRequest {
    PROTOCOL_MESSAGE(FT_GAME, GAME_KICK);
    std::string nick{};
    std::int32_t number = 0;

    void Write(FPacket& p) const;
    static KickRequest Read(Reader& r);
    bool operator==(const KickRequest&) const = default;
};

}  // namespace protocol::game
