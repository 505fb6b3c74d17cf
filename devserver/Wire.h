#pragma once
// The development server's side of the wire. Messages are read and written by
// their definitions in protocol/; what is left here is the server's own
// judgement of a message it has decoded: texts it will not store, numbers
// that name nothing it has. Such a message is refused as a ReadError, so its
// table drops it with the same one log line as a message that failed to read.
#include <cstddef>
#include <string>

#include "devserver/Server.h"
#include "protocol/Reader.h"
#include "protocol/Table.h"

namespace devserver {

struct Account;
struct Conn;
struct Room;

// What the handler of one received message works with.
struct Call {
    Server::Impl& s;
    Conn& c;
    // The category as drop lines name it when the sub-code did not arrive.
    const char* category = "?";
    // Lobby, shop and room requests: the signed-in account as loaded for this message.
    Account* a = nullptr;
    // Requests of a seat: the room of the connection.
    Room* room = nullptr;
};

// One category's handlers.
using Table = protocol::Table<Call>;

// A decoded value the server will not take; `why` is a static text.
[[noreturn]] inline void Refuse(const char* field, const char* why) {
    protocol::Reader::Fail(field, why);
}

// A text of at most `maxChars` characters. Texts arrive as UTF-8 of Latin-1,
// at most two bytes a character.
inline const std::string& Limit(const std::string& s, const char* field, std::size_t maxChars) {
    if (s.size() > maxChars * 2) Refuse(field, "text too long");
    return s;
}

}  // namespace devserver
