#include "devserver/VoiceAuthority.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace devserver {

namespace perm = mumble::perm;
using mumble::kRootChannel;

namespace {

// Lets a user of newer servers listen to a channel without entering it.
constexpr std::uint32_t kListen = 0x800;
// What a room's own players may do in its channels.
constexpr std::uint32_t kMemberGrant =
    perm::Enter | perm::Speak | perm::Whisper | perm::TextMessage;

std::string Seconds(double s) {
    return std::to_string(static_cast<long long>(std::ceil(s))) + " s";
}

}  // namespace

VoiceAuthority::VoiceAuthority(VoiceAuthorityOptions options) : opt_(std::move(options)) {
    if (!(opt_.retryMinSeconds > 0)) opt_.retryMinSeconds = 1;
    opt_.retryMaxSeconds = std::max(opt_.retryMaxSeconds, opt_.retryMinSeconds);
    retry_ = opt_.retryMinSeconds;
}

VoiceAuthority::~VoiceAuthority() {
    if (conn_) conn_->Close();
}

void VoiceAuthority::Log(const std::string& line) const {
    if (opt_.log) opt_.log(line);
}

bool VoiceAuthority::Ready() const {
    return conn_ && conn_->IsReady();
}

std::optional<std::uint32_t> VoiceAuthority::MatchChannel(int room) const {
    auto it = rooms_.find(room);
    return it == rooms_.end() ? std::nullopt : it->second.match.id;
}

std::optional<std::uint32_t> VoiceAuthority::NightChannel(int room) const {
    auto it = rooms_.find(room);
    return it == rooms_.end() ? std::nullopt : it->second.night.id;
}

std::size_t VoiceAuthority::Pending(int room) const {
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return 0;
    std::size_t n = 0;
    for (const Chan* c : {&it->second.match, &it->second.night})
        n += (c->id ? 0 : 1) + (c->aclDue ? 1 : 0) + (c->evictDue ? 1 : 0);
    return n;
}

void VoiceAuthority::SetRoom(int room, const std::string& channel,
                             const std::vector<VoiceMember>& members,
                             const VoiceListener& listener) {
    RoomState& r = rooms_[room];
    if (r.match.name != channel) {
        r.match = Chan{};
        r.match.name = channel;
        r.night = Chan{};
        r.night.name = channel + "_2";
        r.members.clear();
        r.listener = {};
    }
    if (r.listener != listener) {
        // A listener that goes is put out like a player who lost its place.
        if (!r.listener.token.empty()) r.match.evictDue = true;
        r.listener = listener;
        r.match.aclDue = true;
    }
    if (r.members == members) return;
    // Who lost a place must be put out: the voice server keeps a user in a
    // channel whose rules no longer let it in.
    std::set<std::string> matchNow, nightNow;
    for (const VoiceMember& m : members) {
        matchNow.insert(m.matchToken);
        if (m.night) nightNow.insert(m.nightToken);
    }
    for (const VoiceMember& m : r.members) {
        if (!matchNow.count(m.matchToken)) r.match.evictDue = true;
        if (m.night && !nightNow.count(m.nightToken)) r.night.evictDue = true;
    }
    r.match.aclDue = r.night.aclDue = true;
    r.members = members;
}

void VoiceAuthority::CloseRoom(int room) {
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    // A channel still on its way is removed as a leftover when it arrives,
    // and one the connection missed at its next login.
    if (Ready()) {
        for (const Chan* c : {&it->second.match, &it->second.night})
            if (c->id) conn_->RemoveChannel(*c->id);
    }
    rooms_.erase(it);
}

void VoiceAuthority::Attempt(double now) {
    std::optional<VoiceEndpoint> at = opt_.endpoint ? opt_.endpoint() : std::nullopt;
    if (!at) {
        // No voice server runs: look again later, quietly.
        nextAttempt_ = now + opt_.retryMinSeconds;
        return;
    }
    mumble::Options o;
    o.host = at->host;
    o.port = at->port;
    o.username = "SuperUser";
    o.password = at->password;
    o.connectSeconds = opt_.connectSeconds;
    conn_ = std::make_unique<mumble::Connection>(std::move(o));
    ++attempts_;
    started_ = true;
    conn_->Start(now);
}

void VoiceAuthority::Poll(double now) {
    if (!started_) {
        if (now < nextAttempt_) return;
        Attempt(now);
        if (!started_) return;
    }
    conn_->Poll(now);
    while (started_) {
        auto e = conn_->NextEvent();
        if (!e) break;
        switch (e->kind) {
            case mumble::Event::Kind::Ready:
                OnReady();
                break;
            case mumble::Event::Kind::Rejected:
                OnLost(e->text, true, now);
                break;
            case mumble::Event::Kind::Lost:
                OnLost(e->text, false, now);
                break;
            case mumble::Event::Kind::ChannelChanged:
                OnChannel(e->channel);
                break;
            case mumble::Event::Kind::ChannelRemoved:
                OnChannelRemoved(e->channel);
                break;
            case mumble::Event::Kind::Denied:
                Log("voice authority: the voice server refused a request (" + e->text + ")");
                break;
            default:
                break;
        }
    }
    if (!Ready()) return;
    for (auto& [id, r] : rooms_) Carry(r);
}

void VoiceAuthority::OnReady() {
    ++logins_;
    retry_ = opt_.retryMinSeconds;
    wasReady_ = true;
    failureLogged_ = false;
    Log("voice authority: logged in to the voice server");
    SetRootAcl();
    // Channels of an earlier connection are taken again by name; the rest of
    // ours are leftovers of closed rooms.
    std::vector<std::uint32_t> ids;
    for (const auto& [id, c] : conn_->Channels()) ids.push_back(id);
    for (std::uint32_t id : ids) OnChannel(id);
}

void VoiceAuthority::OnLost(const std::string& why, bool refused, double now) {
    started_ = false;
    // One line for a loss or a refusal; the attempts that fail after it stay
    // quiet until one succeeds.
    if (!failureLogged_) {
        const std::string what = refused     ? "the voice server refused the login"
                                 : wasReady_ ? "lost the voice server"
                                             : "could not reach the voice server";
        Log("voice authority: " + what + " (" + why + "); trying again in " + Seconds(retry_) +
            ", then at most every " + Seconds(opt_.retryMaxSeconds));
        failureLogged_ = true;
    }
    wasReady_ = false;
    nextAttempt_ = now + retry_;
    retry_ = std::min(retry_ * 2, opt_.retryMaxSeconds);
    for (auto& [id, r] : rooms_) {
        for (Chan* c : {&r.match, &r.night}) {
            c->id.reset();
            c->createAsked = false;
            c->aclDue = true;
        }
    }
}

VoiceAuthority::RoomState* VoiceAuthority::Owner(const std::string& name, bool& night) {
    for (auto& [id, r] : rooms_) {
        if (r.match.name == name || r.night.name == name) {
            night = r.night.name == name;
            return &r;
        }
    }
    return nullptr;
}

void VoiceAuthority::OnChannel(std::uint32_t id) {
    auto it = conn_->Channels().find(id);
    if (it == conn_->Channels().end() || id == kRootChannel || it->second.parent != kRootChannel)
        return;
    const std::string& name = it->second.name;
    bool night = false;
    if (RoomState* r = Owner(name, night)) {
        Chan& c = night ? r->night : r->match;
        if (c.id != id) {
            c.id = id;
            c.aclDue = true;
            // Taken over from before: whoever sits there is looked at again.
            c.evictDue = !c.createAsked;
        }
        c.createAsked = false;
        return;
    }
    if (Ready() && !opt_.prefix.empty() && name.rfind(opt_.prefix, 0) == 0)
        conn_->RemoveChannel(id);
}

void VoiceAuthority::OnChannelRemoved(std::uint32_t id) {
    for (auto& [room, r] : rooms_) {
        for (Chan* c : {&r.match, &r.night}) {
            if (c->id != id) continue;
            c->id.reset();
            c->createAsked = false;
            c->aclDue = true;
        }
    }
}

void VoiceAuthority::SetRootAcl() {
    mumble::Acl acl;
    acl.channel = kRootChannel;
    acl.inheritAcls = false;
    const auto entry = [&](bool here, bool subs, std::uint32_t grant, std::uint32_t deny) {
        mumble::AclEntry e;
        e.applyHere = here;
        e.applySubs = subs;
        e.group = "all";
        e.grant = grant;
        e.deny = deny;
        acl.entries.push_back(e);
    };
    // Everyone may see the tree; only the administrator shapes it.
    entry(true, true, perm::Traverse, 0);
    entry(true, true, 0,
          perm::MakeChannel | perm::MakeTempChannel | perm::LinkChannel | perm::Write | perm::Move |
              perm::Kick | perm::Ban | perm::Register | perm::SelfRegister);
    // The root, where every user arrives, is silent.
    entry(true, false, 0, perm::Speak | perm::Whisper | perm::TextMessage);
    // Every channel below is closed from birth; a room's rules open it to its players.
    entry(false, true, 0, perm::Enter | perm::Speak | perm::Whisper | perm::TextMessage | kListen);
    conn_->SetAcl(acl);
}

void VoiceAuthority::Carry(RoomState& r) {
    for (bool night : {false, true}) {
        Chan& c = night ? r.night : r.match;
        if (!c.id) {
            if (c.createAsked) continue;
            if (auto existing = conn_->FindChannel(kRootChannel, c.name)) {
                c.id = existing;
                c.aclDue = c.evictDue = true;
            } else {
                c.createAsked = conn_->CreateChannel(kRootChannel, c.name, false);
                continue;
            }
        }
        if (c.aclDue) {
            SendAcl(r, night);
            c.aclDue = false;
        }
        if (c.evictDue) {
            Evict(r, night);
            c.evictDue = false;
        }
    }
}

void VoiceAuthority::SendAcl(const RoomState& r, bool night) {
    mumble::Acl acl;
    acl.channel = *(night ? r.night.id : r.match.id);
    acl.inheritAcls = true;
    for (const VoiceMember& m : r.members) {
        if (night && !m.night) continue;
        const std::string& token = night ? m.nightToken : m.matchToken;
        if (token.empty()) continue;
        mumble::AclEntry e;
        e.applyHere = true;
        e.applySubs = false;
        e.group = "#" + token;
        e.grant = kMemberGrant;
        acl.entries.push_back(e);
    }
    // The listener may enter the match channel and nothing more: it neither
    // speaks nor writes there.
    if (!night && !r.listener.token.empty()) {
        mumble::AclEntry e;
        e.applyHere = true;
        e.applySubs = false;
        e.group = "#" + r.listener.token;
        e.grant = perm::Enter;
        acl.entries.push_back(e);
    }
    conn_->SetAcl(acl);
}

void VoiceAuthority::Evict(const RoomState& r, bool night) {
    // A user is known by the name its client signs in with (the voice server
    // keeps names unique): one a player still allowed here keeps its place;
    // out of the night channel, a player of the room goes to the match
    // channel; anyone else goes to the root.
    const std::uint32_t here = *(night ? r.night.id : r.match.id);
    std::set<std::string> allowed, inRoom;
    for (const VoiceMember& m : r.members) {
        inRoom.insert(m.name);
        if (!night || m.night) allowed.insert(m.name);
    }
    if (!night && !r.listener.name.empty()) allowed.insert(r.listener.name);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
    for (const auto& [session, u] : conn_->Users()) {
        if (u.channel != here || session == conn_->Session() || allowed.count(u.name)) continue;
        const bool toMatch = night && r.match.id && inRoom.count(u.name);
        moves.emplace_back(session, toMatch ? *r.match.id : kRootChannel);
    }
    for (const auto& [session, to] : moves) conn_->MoveUser(session, to);
}

}  // namespace devserver
