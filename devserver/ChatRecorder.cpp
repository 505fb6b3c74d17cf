#include "devserver/ChatRecorder.h"

#include <algorithm>
#include <random>

#include "mumble/VoiceText.h"

namespace devserver {

namespace {

std::string SecretToken() {
    static const char* kHex = "0123456789abcdef";
    std::random_device rd;
    std::string t;
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t v = rd();
        for (int b = 0; b < 8; ++b) t += kHex[(v >> (4 * b)) & 0xf];
    }
    return t;
}

}  // namespace

ChatRecorder::ChatRecorder(ChatRecorderOptions options)
    : opt_(std::move(options)), token_(SecretToken()) {}

ChatRecorder::~ChatRecorder() {
    if (conn_) conn_->Close();
}

bool ChatRecorder::InChannel() const {
    if (!conn_ || !conn_->IsReady() || !channel_) return false;
    const mumble::User* me = conn_->FindUser(conn_->Session());
    return me && me->channel == *channel_;
}

void ChatRecorder::End(const std::string& why) {
    ended_ = true;
    if (opt_.log)
        opt_.log("chat recorder of " + opt_.channel + ": " + why + "; its chat is not recorded");
}

void ChatRecorder::Poll(double now, const std::optional<VoiceEndpoint>& endpoint,
                        bool channelReady) {
    if (ended_) return;
    if (!conn_) {
        if (!endpoint || !channelReady) return;
        mumble::Options o;
        o.host = endpoint->host;
        o.port = endpoint->port;
        o.username = opt_.name;
        o.tokens = {token_};
        o.connectSeconds = opt_.connectSeconds;
        conn_ = std::make_unique<mumble::Connection>(std::move(o));
        conn_->Start(now);
    }
    conn_->Poll(now);
    while (!ended_) {
        auto e = conn_->NextEvent();
        if (!e) break;
        switch (e->kind) {
            case mumble::Event::Kind::Ready:
                // Nothing of the table's audio comes to it, nothing goes out.
                conn_->SetSelfMute(true, true);
                break;
            case mumble::Event::Kind::Rejected:
                End("the voice server refused the login (" + e->text + ")");
                break;
            case mumble::Event::Kind::Lost:
                End("lost the voice server (" + e->text + ")");
                break;
            case mumble::Event::Kind::Text: {
                // Only what was written to the match channel it sits in: a
                // line to it alone, not to its session, is the table's.
                if (!channel_ || !InChannel()) break;
                if (std::find(e->toChannels.begin(), e->toChannels.end(), *channel_) ==
                    e->toChannels.end())
                    break;
                const mumble::User* from = conn_->FindUser(e->session);
                if (!from) break;
                mumble::ChatText t = mumble::DecodeChatText(e->text);
                // Presence messages carry a namespace: they are not chat.
                if (!t.applicationNamespace.empty()) break;
                if (pending_.size() >= opt_.maxPending) {
                    if (dropped_++ == 0 && opt_.log)
                        opt_.log("chat recorder of " + opt_.channel +
                                 ": more lines at once than it keeps; the rest are left out");
                    break;
                }
                // The name as the clients read it, for the same seat rule.
                pending_.push_back({mumble::BoundName(from->name), std::move(t.message)});
                break;
            }
            default:
                break;
        }
    }
    if (ended_) {
        conn_->Close();
        return;
    }
    if (!conn_->IsReady() || InChannel() || now < nextEnter_) return;
    // The channel may show before its rules let this token in: ask again
    // now and then until inside.
    nextEnter_ = now + opt_.enterEverySeconds;
    channel_ = conn_->FindChannel(mumble::kRootChannel, opt_.channel);
    if (channel_) conn_->JoinChannel(*channel_);
}

std::vector<ChatRecorder::Line> ChatRecorder::Take() {
    std::vector<Line> out;
    out.swap(pending_);
    return out;
}

}  // namespace devserver
