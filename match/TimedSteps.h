#pragma once
// What a message does over time, as plain values: the model says what and
// when, the match screen plays the steps with its own routines and tweens.
#include <string>
#include <vector>

namespace match {

// The match's sounds, by the match screen's clip fields.
enum class PhaseSound {
    None,
    TourLeader,  // audioTourLeader: the leader talk
    TourVote,    // audioTourVote (looped): a vote
    Leader,      // audioLeader: the leader is chosen
    TourDark,    // audioTourDark: night falls
    TourInDark,  // audioTourInDark: a night turn
    TourBright,  // audioTourBright: morning
    TourDefend,  // audioTourDefend (looped): a defence
    Ghost,       // audioGhost: the Ghost struck
    Eros,        // audioEros: a lover follows the other
    TombKill,    // audioTombKill: a seat falls at night
    TombHang,    // audioTombHang: the hanging
    Healer,      // audioHealer: the Healer saved the victim
    Sorcerer,    // audioSorcerer: a revival
};

struct Step {
    enum class Kind {
        Message,         // the central message: the text of `key` with `args`
        Countdown,       // the countdown starts from `seconds`
        Sound,           // `sound`, once
        Dies,            // `seat` falls
        Revives,         // `seat` rises again
        RestoreMessage,  // the central message on show now comes back
    };
    // `at`: seconds from now; kNow plays at once, 0 on a later frame.
    static constexpr double kNow = -1;

    Kind kind = Kind::Message;
    double at = kNow;
    std::string key;
    std::vector<std::string> args;
    int seconds = 0;
    int seat = -1;
    PhaseSound sound = PhaseSound::None;
};
using Steps = std::vector<Step>;

inline Step StepAt(Step::Kind kind, double at) {
    Step s;
    s.kind = kind;
    s.at = at;
    return s;
}

// The central message of a phase with its countdown (0: none), both on the
// next frame.
inline Steps Say(std::string key, std::vector<std::string> args, int countdown) {
    Steps s{StepAt(Step::Kind::Message, 0), StepAt(Step::Kind::Countdown, 0)};
    s[0].key = std::move(key);
    s[0].args = std::move(args);
    s[1].seconds = countdown;
    return s;
}

}  // namespace match
