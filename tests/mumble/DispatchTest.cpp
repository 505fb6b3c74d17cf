// The connection's handling of what the server sends, fed straight into
// Receive without a socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "mumble/Connection.h"
#include "mumble/Mumble.pb.h"

using namespace mumble;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Takes the body as raw bytes and adds a proper header, so a test can send a broken body that
// still arrives as a complete frame.
Bytes Frame(MessageType type, const std::string& body) {
    Bytes out;
    AppendFrame(out, type, Bytes(body.begin(), body.end()));
    return out;
}

// A std::string goes to the overload above, because a non-template wins an equal match. A string
// literal would land here and fail to compile, having no SerializeAsString.
template <typename M>
Bytes Frame(MessageType type, const M& m) {
    return Frame(type, m.SerializeAsString());
}

// A connection put straight into the login stage without a socket. Each call passes time 0, so its
// clock stands still and no timeout can interfere. Events() drains the queue, so a second call
// returns just what came in between.
struct Fed {
    Connection c{Options{"127.0.0.1", 1, "me", "secret", {}, "", "", "", 10, 15, 30}};
    Fed() { c.AssumeLoggingIn(0); }
    void Feed(const Bytes& b) { c.Receive(b, 0); }
    std::vector<Event> Events() {
        std::vector<Event> out;
        while (auto e = c.NextEvent()) out.push_back(std::move(*e));
        return out;
    }
};

// The message that ends the login: after it the connection is ready and takes requests.
Bytes Sync(std::uint32_t session) {
    qvmumble::ServerSync s;
    s.set_session(session);
    return Frame(MessageType::ServerSync, s);
}

}  // namespace

TEST(MumbleDispatch, TheLoginTreeAndUsersBuildTheModel) {
    Fed f;
    qvmumble::ChannelState root;
    root.set_channel_id(0);
    root.set_name("Root");
    qvmumble::ChannelState night;
    night.set_channel_id(4);
    night.set_parent(0);
    night.set_name("night");
    night.set_temporary(true);
    qvmumble::UserState me;
    me.set_session(7);
    me.set_name("me");
    me.set_channel_id(4);
    me.set_self_mute(true);
    f.Feed(Frame(MessageType::ChannelState, root));
    f.Feed(Frame(MessageType::ChannelState, night));
    f.Feed(Frame(MessageType::UserState, me));
    // Knowing the tree and its own user is not enough; the connection waits for ServerSync.
    EXPECT_FALSE(f.c.IsReady());
    f.Feed(Sync(7));
    ASSERT_TRUE(f.c.IsReady());
    EXPECT_EQ(f.c.Session(), 7u);
    EXPECT_EQ(f.c.FindChannel(0, "night"), 4u);
    ASSERT_NE(f.c.FindUser(7), nullptr);
    EXPECT_EQ(f.c.FindUser(7)->channel, 4u);
    EXPECT_TRUE(f.c.FindUser(7)->selfMute);
    const auto events = f.Events();
    // One event for each message, in order of arrival: two channels, one user, then Ready.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].kind, Event::Kind::ChannelChanged);
    EXPECT_EQ(events[2].kind, Event::Kind::UserChanged);
    EXPECT_EQ(events[3].kind, Event::Kind::Ready);

    // A later state changes only what it carries.
    qvmumble::UserState moved;
    // Only the session and the channel are set. The name has to survive, so a field that is absent
    // must not be read as an empty value.
    moved.set_session(7);
    moved.set_channel_id(0);
    f.Feed(Frame(MessageType::UserState, moved));
    EXPECT_EQ(f.c.FindUser(7)->name, "me");
    EXPECT_EQ(f.c.FindUser(7)->channel, 0u);
    qvmumble::UserRemove gone;
    gone.set_session(7);
    qvmumble::ChannelRemove closed;
    closed.set_channel_id(4);
    f.Feed(Frame(MessageType::UserRemove, gone));
    f.Feed(Frame(MessageType::ChannelRemove, closed));
    EXPECT_EQ(f.c.FindUser(7), nullptr);
    EXPECT_FALSE(f.c.FindChannel(0, "night"));
}

TEST(MumbleDispatch, TextAndVoiceBecomeEvents) {
    Fed f;
    // The login adds a Ready event of its own, which is why the text is looked for at index 1 and
    // the voice at index 2.
    f.Feed(Sync(1));
    qvmumble::TextMessage t;
    t.set_actor(2);
    t.add_channel_id(4);
    t.set_message("hello");
    f.Feed(Frame(MessageType::TextMessage, t));
    VoicePacket v;
    v.session = 2;
    v.sequence = 9;
    v.opus = {1, 2, 3};
    // Encoded as the server would send it, because that form names the speaker, whose session is
    // checked below. The tunnel message carries these bytes as they are, without protobuf around
    // them.
    const auto voice = *EncodeVoice(v, Direction::FromServer);
    f.Feed(Frame(MessageType::UDPTunnel, std::string(voice.begin(), voice.end())));
    const auto events = f.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].kind, Event::Kind::Text);
    EXPECT_EQ(events[1].session, 2u);
    EXPECT_EQ(events[1].toChannels, std::vector<std::uint32_t>{4});
    EXPECT_EQ(events[1].text, "hello");
    EXPECT_EQ(events[2].kind, Event::Kind::Voice);
    EXPECT_EQ(events[2].voice.session, 2u);
    EXPECT_EQ(events[2].voice.sequence, 9);
    EXPECT_EQ(events[2].voice.opus, v.opus);
}

// Each malformed message is dropped with one line, changes nothing, and the
// next message is handled as usual.
TEST(MumbleDispatch, MalformedMessagesAreDroppedWithOneLine) {
    qvmumble::ChannelState noId;
    noId.set_name("x");
    qvmumble::UserState noSession;
    noSession.set_name("x");
    // Serialized below with the partial form, which skips the check for required fields; the plain
    // form treats a missing one as an error.
    qvmumble::TextMessage noText;  // its message is required
    noText.set_actor(2);
    const std::string truncated = "\x0a\x05hi";  // a string field shorter than it says
    // The bodies fail at different stages: some do not parse, some parse but lack the id they are
    // about, and the UserRemove one is well formed but names session 9, which is not known here.
    const struct {
        MessageType type;
        std::string body;
    } cases[] = {
        {MessageType::ChannelState, noId.SerializeAsString()},
        {MessageType::UserState, noSession.SerializeAsString()},
        {MessageType::UserState, truncated},
        {MessageType::TextMessage, noText.SerializePartialAsString()},
        {MessageType::ServerSync, std::string("\xff\xff\xff", 3)},
        {MessageType::ChannelRemove, ""},
        {MessageType::UserRemove, std::string("\x08\x09", 2)},  // nobody of that session
        {MessageType::PermissionDenied, truncated},
        {MessageType::CodecVersion, ""},
        {MessageType::ACL, "\x08"},
        {MessageType::UDPTunnel, std::string("\x80\x01\x01\x05", 4)},
        {MessageType::UDPTunnel, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TypeName(static_cast<std::uint16_t>(c.type)));
        // A fresh connection for each case keeps the drop count at exactly 1 and the model empty.
        Fed f;
        f.Feed(Sync(1));
        // Throws away the Ready event, so that an empty queue after the bad frame means it caused
        // none.
        f.Events();
        engine::LogCapture log;
        f.Feed(Frame(c.type, c.body));
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(f.c.Dropped(), 1u);
        EXPECT_TRUE(f.Events().empty());
        EXPECT_TRUE(f.c.Users().empty());
        EXPECT_TRUE(f.c.Channels().empty());
        EXPECT_TRUE(f.c.IsReady());
        qvmumble::UserState ok;
        ok.set_session(3);
        f.Feed(Frame(MessageType::UserState, ok));
        EXPECT_NE(f.c.FindUser(3), nullptr);
    }
}

TEST(MumbleDispatch, ARejectEndsTheSessionAndWhatFollowsIsIgnored) {
    Fed f;
    qvmumble::Reject r;
    r.set_type(qvmumble::Reject::WrongServerPW);
    r.set_reason("Wrong password");
    // Both frames go into one Receive call, so the ServerSync is already waiting when the reject
    // is handled and must still be skipped.
    Bytes both = Frame(MessageType::Reject, r);
    const Bytes sync = Sync(1);
    both.insert(both.end(), sync.begin(), sync.end());
    f.Feed(both);
    const auto events = f.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Event::Kind::Rejected);
    EXPECT_EQ(events[0].code, qvmumble::Reject::WrongServerPW);
    EXPECT_EQ(events[0].text, "Wrong password");
    EXPECT_EQ(f.c.GetState(), State::Closed);
}

TEST(MumbleDispatch, RequestsWaitForTheLogin) {
    Fed f;
    EXPECT_FALSE(f.c.SendTextToChannel(0, "early"));
    EXPECT_FALSE(f.c.JoinChannel(0));
    f.Feed(Sync(1));
    // With no socket here, true means that the request was accepted, not that it was delivered.
    EXPECT_TRUE(f.c.SendTextToChannel(0, "now"));
    EXPECT_TRUE(f.c.JoinChannel(0));
    // Refused even after the login: whisper targets run from 1 to 30 in the Mumble protocol, where
    // 31 is the loopback target.
    EXPECT_FALSE(f.c.SetVoiceTarget(31, {}, 0u, false));
    VoicePacket tooLong;
    tooLong.opus = Bytes(kMaxOpusBytes + 1, 0);
    EXPECT_FALSE(f.c.SendVoice(tooLong));
}

TEST(MumbleCertificate, OnlyLoopbackOrAPinnedFingerprintIsTaken) {
    // Lower-case hex without separators. The pin AB:12:CD matches it, so case and colons in a pin
    // do not count.
    const std::string fp = "ab12cd";
    const struct {
        const char* host;
        const char* pin;
        bool taken;
    } cases[] = {
        {"127.0.0.1", "", true},        {"127.3.2.1", "", true},
        {"10.0.0.1", "", false},        {"128.0.0.1", "", false},
        {"localhost", "", false},  // only an address is judged as loopback
        {"10.0.0.1", "AB:12:CD", true}, {"10.0.0.1", "ab12ce", false},
        {"127.0.0.1", "ab12ce", false},  // a pin holds on loopback too
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(CertificateAccepted(c.host, c.pin, fp, &why), c.taken) << c.host << " " << c.pin;
        // The reason is filled in exactly when the certificate is refused.
        EXPECT_EQ(why.empty(), c.taken);
    }
}

// A server that tells endless users or huge names is held to bounds: the
// model stops growing and the rest is dropped, one line each.
TEST(MumbleDispatch, AFloodOfUsersAndHugeNamesIsBounded) {
    Fed f;
    f.Feed(Sync(1));
    Bytes all;
    // Sessions 1 to kMaxUsers fit and the last ten find the model full. Session 2 brings an
    // oversized name and is still kept, cut to the limit, so the drop count is 10 and not 11.
    for (std::uint32_t s = 1; s <= kMaxUsers + 10; ++s) {
        qvmumble::UserState u;
        u.set_session(s);
        u.set_name(s == 2 ? std::string(100000, 'n') : "u" + std::to_string(s));
        u.set_comment(std::string(1000, 'c'));
        const Bytes one = Frame(MessageType::UserState, u);
        all.insert(all.end(), one.begin(), one.end());
    }
    f.Feed(all);
    EXPECT_EQ(f.c.Users().size(), kMaxUsers);
    EXPECT_EQ(f.c.Dropped(), 10u);
    EXPECT_EQ(f.c.FindUser(2)->name.size(), kMaxKeptNameBytes);
    EXPECT_EQ(f.c.FindUser(3)->comment.size(), kMaxCommentBytes);
    // Users already known still change.
    qvmumble::UserState moved;
    // The limit applies to new sessions; an update for a known one has to pass even when the model
    // is full.
    moved.set_session(3);
    moved.set_channel_id(9);
    f.Feed(Frame(MessageType::UserState, moved));
    EXPECT_EQ(f.c.FindUser(3)->channel, 9u);
}
