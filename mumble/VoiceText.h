#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// How the game's chat travels in the voice server's text messages, and what
// is taken from a server's names and texts. The server and other clients
// read a message as HTML, so plain text goes out escaped and comes back as
// plain text. A message with an application namespace (the presence
// message) opens with a unit separator and carries its three parts split by
// it: a receiver tells it from chat by that first character alone. A sender
// who forges one only gets its own line ignored.
namespace mumble {

// Received chat is cut to this; the match screen shows a line, not a book.
constexpr std::size_t kMaxTextBytes = 1000;
// User names and account names from the server are cut to this.
constexpr std::size_t kMaxNameBytes = 64;

struct ChatText {
    std::string message;
    std::string applicationNamespace;  // empty for chat
    std::string applicationBody;
};

// The message's text as it is sent.
std::string EncodeChatText(const ChatText& text);
// A received message's text: chat as plain text, or the application message.
ChatText DecodeChatText(std::string_view wire);

// HTML special characters as entities; control characters become spaces.
std::string EscapeHtml(std::string_view text);
// Tags dropped (a line break becomes a space), the common entities and
// numeric ones decoded, control characters become spaces, the result cut to
// `maxBytes` on a character boundary. Bytes that are not UTF-8 are dropped.
std::string PlainText(std::string_view html, std::size_t maxBytes = kMaxTextBytes);
// A name from the server: plain text of at most kMaxNameBytes.
std::string BoundName(std::string_view name);

// The comment a client sets so that others learn its unique account name.
std::string AccountComment(std::string_view accountName);
// The account name a comment names, or empty.
std::string AccountOfComment(std::string_view comment);

}  // namespace mumble
