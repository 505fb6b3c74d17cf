#pragma once

namespace match {

// Where the match screen's taps go: to the online match, which sends them to
// the game server, or to local play, which hands them to the rules. The
// screen keeps its own button logic (the Eros's two taps, the kill choice)
// and calls these once a tap means a press.
class MatchInput {
  public:
    virtual ~MatchInput() = default;
    // A pick on a seat: vote1 the seat, vote2 the option (0 main, 1 the
    // Hand's captive, 2 its follow) or the Eros's first lover.
    virtual void Vote(int vote1, int vote2) = 0;
    virtual void LegendKill(int seat) = 0;
    virtual void Skip() = 0;
    // The Legend's kill button.
    virtual void Kill() = 0;
    // After the screen hid every action button.
    virtual void ActionsClosed() = 0;
    // The player leaves the match, before the screen resets for the lobby.
    virtual void Leave() = 0;
    // The question (a text key) to ask before leaving a match that has not
    // started, or none: local play asks before it throws the seated players
    // away. A started match always asks its own exit question.
    virtual const char* LeaveQuestion() const { return nullptr; }
};

}  // namespace match
