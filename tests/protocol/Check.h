#pragma once
// Round trips and cuts for any message definition: written then read back it
// must be the same value with nothing left over, and every shorter copy of
// it must fail on a named field rather than read past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "protocol/Reader.h"

namespace prototest {

using protocol::FPacket;

template <typename M>
void ExpectRoundTrip(const M& m) {
    // Drop lines and peers' logs name the message by it.
    static_assert(M::name != nullptr && M::name[0] != '\0');
    FPacket p = protocol::Encode(m);
    FPacket in(p.PayloadBytes());
    const M back = protocol::Decode<M>(in);
    EXPECT_TRUE(back == m) << "read back differs: " << typeid(M).name();
    EXPECT_EQ(in.Remaining(), 0u) << "bytes left after the last field";
}

// Reads the first `len` bytes of the message as M; the field it failed on, or
// "" when it read.
template <typename M>
std::string FailsOn(const M& m, std::size_t len) {
    std::vector<std::uint8_t> bytes = protocol::Encode(m).PayloadBytes();
    bytes.resize(len);
    FPacket in(std::move(bytes));
    try {
        protocol::Decode<M>(in);
    } catch (const protocol::ReadError& e) {
        return e.field();
    }
    return "";
}

// Every strict prefix of the message fails with a ReadError.
template <typename M>
void ExpectEveryCutFails(const M& m) {
    const std::size_t size = protocol::Encode(m).PayloadBytes().size();
    for (std::size_t len = 0; len < size; ++len)
        EXPECT_NE(FailsOn(m, len), "") << "a cut to " << len << " of " << size << " bytes read";
}

// Both checks for a list of messages of any types.
template <typename... M>
void ExpectAll(const M&... m) {
    (ExpectRoundTrip(m), ...);
    (ExpectEveryCutFails(m), ...);
}

}  // namespace prototest
