#pragma once
// The match's chat as plain values: every line the chat shows, in order.
// The online match, the screen's commands and the voice layer append lines;
// the match screen draws the lines it has not drawn yet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace match {

struct ChatLine {
    enum class Kind {
        Notice,  // a line of the client's own, already rich text
        Phase,   // the central message as it showed, in the phase's ink
        Said,    // a player's line: the typed text shown literally
    };
    Kind kind = Kind::Notice;
    std::string sender;  // Said: the name without its seat digit
    std::string colour;  // Said: the sender's colour; Phase: the message's ink
    std::string text;

    // The line as the chat's rich text.
    std::string Rich() const;
};

class ChatLog {
  public:
    // The colour of a sender the seats do not know, and the ink of the
    // central message's copy in the chat.
    static constexpr const char* kUnseated = "#FFFFFFFF";
    static constexpr const char* kPhaseInk = "#C9C3DD";  // light, on the dark log

    void Notice(std::string richText);
    void Phase(std::string message);
    void Said(std::string sender, std::string colour, std::string text);
    void Add(ChatLine line);
    // A new room starts with an empty chat.
    void Clear();

    const std::vector<ChatLine>& Lines() const { return lines_; }
    // Counts the times the lines a screen drew went stale (a clear, or the
    // oldest lines given up), so it knows to draw the kept ones again even
    // when new ones arrived since.
    uint32_t Clears() const { return clears_; }

    // A match keeps its last lines only: a long or flooded chat would grow
    // without end and cost its layout on every change. Past the cap the
    // oldest lines go in steps, so redrawing the kept ones stays rare.
    static constexpr std::size_t kMaxLines = 300;
    static constexpr std::size_t kDropStep = 50;

    // Typed text as rich text that shows exactly what was typed.
    static std::string Literal(const std::string& text);

  private:
    void Push(ChatLine line);

    std::vector<ChatLine> lines_;
    uint32_t clears_ = 0;
};

}  // namespace match
