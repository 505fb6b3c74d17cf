#pragma once
// What every message definition has in common. A message is a plain struct
// with its fields; PROTOCOL_MESSAGE gives it its category and sub-code, Write
// appends the whole message (header included) and Read takes the fields that
// follow the header.
#include <cstdint>

#include "net/Define.h"
#include "protocol/Reader.h"

namespace protocol {

namespace D = FTServerCore::Define;

}  // namespace protocol

// Category and sub-code of a message that has both; `name` is the sub-code's
// name, for log lines.
#define PROTOCOL_MESSAGE(CATEGORY, SUB)                               \
    static constexpr std::uint8_t category = ::protocol::D::CATEGORY; \
    static constexpr std::uint8_t sub = ::protocol::D::SUB;           \
    static constexpr const char* name = #SUB;                         \
    static constexpr bool hasSub = true

// A message whose fields follow the category byte directly.
#define PROTOCOL_MESSAGE_NO_SUB(CATEGORY)                             \
    static constexpr std::uint8_t category = ::protocol::D::CATEGORY; \
    static constexpr const char* name = #CATEGORY;                    \
    static constexpr bool hasSub = false
