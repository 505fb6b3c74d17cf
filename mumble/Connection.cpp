/*
 * Drives a voice connection through its states with a non-blocking socket and OpenSSL working on
 * memory buffers. Poll runs the step for the current state, and a step that succeeds lets the next
 * one run in the same call. Received bytes go from the socket through PumpIn and SSL_read to
 * Receive; messages go from SendRaw through SSL_write to PumpOut, which keeps in rawOut_ what the
 * socket does not take. A connection failure goes through Fail, which frees tls_ and queues a Lost
 * event, so a caller must return or test tls_ before going on.
 */
#include "mumble/Connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "engine/Log.h"
#include "mumble/Mumble.pb.h"

namespace mumble {

namespace {

// The client version told to the server: 1.3.4, the tunnel's voice format.
constexpr std::uint32_t kClientVersion = 1u << 16 | 3u << 8 | 4u;
// A server that reads nothing while we keep writing is given up on at this.
constexpr std::size_t kMaxUnsentBytes = 4u * 1024 * 1024;
// Bytes taken from the socket in one Poll, so one frame never reads forever.
constexpr std::size_t kMaxReadPerPoll = 4u * 1024 * 1024;

// The error number is passed by value, so building the string cannot change it first.
std::string ErrnoText(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Reports the oldest queued OpenSSL error and clears the rest: SSL_get_error also looks at this
// queue, and a leftover entry could make a later call look failed.
std::string SslErrorText(const char* what) {
    const unsigned long e = ::ERR_get_error();
    ::ERR_clear_error();
    if (e == 0) return what;
    char buf[256];
    ::ERR_error_string_n(e, buf, sizeof(buf));
    return std::string(what) + ": " + buf;
}

// Brings both ways of writing a fingerprint to one form: "AB:CD 01" becomes "abcd01".
std::string NormalisedHex(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ':' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsLoopback(const std::string& host) {
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

}  // namespace

// A pin decides alone: with one set, even a loopback server must match it. `why` may be null and
// is written only on refusal.
bool CertificateAccepted(const std::string& host, const std::string& pinnedSha256,
                         const std::string& fingerprint, std::string* why) {
    const std::string seen = NormalisedHex(fingerprint);
    if (!pinnedSha256.empty()) {
        // A pin of nothing but colons or spaces normalises to an empty string; the second test
        // keeps it from matching an empty fingerprint.
        if (NormalisedHex(pinnedSha256) == seen && !seen.empty()) return true;
        if (why)
            *why = "server certificate does not match the pinned fingerprint (sha256 " + seen + ")";
        return false;
    }
    if (IsLoopback(host)) return true;
    if (why)
        *why = "server certificate not trusted: " + host +
               " is not a loopback address and no fingerprint is pinned (sha256 " + seen + ")";
    return false;
}

// The TLS engine runs on memory buffers; the socket is read and written here,
// with MSG_NOSIGNAL, so a vanished server is an error code and never a signal.
struct Connection::Tls {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    BIO* in = nullptr;   // owned by ssl
    BIO* out = nullptr;  // owned by ssl
    // SSL_free releases the two BIOs as well, so freeing them here would free them twice. Either
    // pointer may still be null when the setup stopped halfway.
    ~Tls() {
        if (ssl) ::SSL_free(ssl);
        if (ctx) ::SSL_CTX_free(ctx);
    }
};

Connection::Connection(Options options) : options_(std::move(options)) {}

Connection::~Connection() {
    Shut();
}

// Can be called repeatedly and in any state. Unsent records are dropped because they belong to the
// old TLS session and would corrupt the stream of the next one. The state is left to the caller.
void Connection::Shut() {
    tls_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    rawOut_.clear();
}

// A connection that was never started stays Idle. Events already queued can still be fetched.
void Connection::Close() {
    Shut();
    if (state_ != State::Idle) state_ = State::Closed;
}

// Must be called once per failure, since each call queues another Lost event. The message is
// logged and handed out with the same text.
void Connection::Fail(const std::string& why) {
    Shut();
    state_ = State::Closed;
    engine::Log("mumble: connection to {}:{} lost: {}", options_.host, options_.port, why);
    Event e;
    e.kind = Event::Kind::Lost;
    e.text = why;
    Push(std::move(e));
}

std::optional<Event> Connection::NextEvent() {
    if (events_.empty()) return std::nullopt;
    Event e = std::move(events_.front());
    events_.pop_front();
    return e;
}

// Resets what the last server told before trying the new one, but leaves undelivered events in the
// queue. The state is set before the checks, so a bad port or address ends in Closed through Fail
// like a later failure.
void Connection::Start(double now) {
    Shut();
    reader_ = MessageReader{};
    channels_.clear();
    users_.clear();
    session_ = 0;
    fingerprint_.clear();
    bytesSent_ = bytesReceived_ = 0;
    startedAt_ = lastHeard_ = lastPing_ = now_ = now;
    state_ = State::Connecting;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    if (options_.port <= 0 || options_.port > 65535) return Fail("connect: port out of range");
    addr.sin_port = htons(static_cast<std::uint16_t>(options_.port));
    if (::inet_pton(AF_INET, options_.host.c_str(), &addr.sin_addr) != 1)
        return Fail("connect: not an IPv4 address: " + options_.host);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd_ < 0) return Fail(ErrnoText("socket", errno));
    // Small voice packets go out at once instead of being held back to be joined with later ones.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // Limits how often the kernel repeats an unanswered connection request; connectSeconds still
    // applies on top.
    const int retries = 2;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_SYNCNT, &retries, sizeof(retries));
    // EINPROGRESS is the usual answer of a non-blocking connect, and after EINTR the attempt also
    // goes on in the background. CarryConnect picks up the outcome.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 &&
        errno != EINPROGRESS && errno != EINTR)
        return Fail(ErrnoText("connect", errno));
}

void Connection::Poll(double now) {
    now_ = now;
    // These are separate tests, not an else chain, because each step may change state_ and the
    // next should then run without waiting a frame.
    if (state_ == State::Connecting) CarryConnect(now);
    if (state_ == State::Handshaking) CarryHandshake(now);
    if (state_ == State::LoggingIn || state_ == State::Ready) CarrySession(now);
    // One deadline covers all the stages before Ready, counted from Start: begun at 100 with a
    // limit of 10, the attempt fails at the first Poll from 110 on.
    if ((state_ == State::Connecting || state_ == State::Handshaking ||
         state_ == State::LoggingIn) &&
        now - startedAt_ >= options_.connectSeconds)
        Fail("no answer in " + std::to_string(static_cast<int>(options_.connectSeconds)) + " s");
}

void Connection::CarryConnect(double) {
    pollfd p{fd_, POLLOUT, 0};
    // With a zero timeout this returns at once; while the attempt is pending, the state stays and
    // the next Poll asks again.
    if (::poll(&p, 1, 0) != 1) return;
    int err = 0;
    socklen_t len = sizeof(err);
    // A writable socket only means the attempt has ended; SO_ERROR tells whether it succeeded.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) < 0) err = errno;
    if (err != 0) return Fail(ErrnoText("connect", err));

    tls_ = std::make_unique<Tls>();
    tls_->ctx = ::SSL_CTX_new(::TLS_client_method());
    if (!tls_->ctx) return Fail(SslErrorText("tls"));
    ::SSL_CTX_set_min_proto_version(tls_->ctx, TLS1_2_VERSION);
    // The server's certificate is self-signed: it is judged by
    // CertificateAccepted once the handshake is done, not by a chain.
    ::SSL_CTX_set_verify(tls_->ctx, SSL_VERIFY_NONE, nullptr);
    if (!options_.certificateFile.empty() &&
        (::SSL_CTX_use_certificate_chain_file(tls_->ctx, options_.certificateFile.c_str()) != 1 ||
         ::SSL_CTX_use_PrivateKey_file(tls_->ctx, options_.keyFile.c_str(), SSL_FILETYPE_PEM) != 1))
        return Fail(SslErrorText("client certificate"));
    tls_->ssl = ::SSL_new(tls_->ctx);
    tls_->in = ::BIO_new(::BIO_s_mem());
    tls_->out = ::BIO_new(::BIO_s_mem());
    if (!tls_->ssl || !tls_->in || !tls_->out) {
        // The SSL object owns the BIOs only after SSL_set_bio, so until then they must be freed by
        // hand.
        if (tls_->in) ::BIO_free(tls_->in);
        if (tls_->out) ::BIO_free(tls_->out);
        return Fail(SslErrorText("tls"));
    }
    ::SSL_set_bio(tls_->ssl, tls_->in, tls_->out);
    ::SSL_set_connect_state(tls_->ssl);
    state_ = State::Handshaking;
}

void Connection::CarryHandshake(double now) {
    bool eof = false;
    if (!PumpIn(eof)) return;
    const int r = ::SSL_do_handshake(tls_->ssl);
    // Sends before judging the result, because an unfinished or failed handshake may also have
    // left records for the server.
    if (!PumpOut()) return;
    if (r != 1) {
        const int e = ::SSL_get_error(tls_->ssl, r);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
            return Fail(SslErrorText("tls handshake"));
        // An empty memory BIO reports "want read", not end of stream, so the socket's end has to
        // be checked separately or the handshake would wait for the deadline.
        if (eof) return Fail("closed by the server during the handshake");
        return;
    }
    X509* cert = ::SSL_get1_peer_certificate(tls_->ssl);
    if (!cert) return Fail("server sent no certificate");
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    const bool digested = ::X509_digest(cert, ::EVP_sha256(), md, &mdLen) == 1;
    ::X509_free(cert);
    if (!digested) return Fail(SslErrorText("certificate digest"));
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned int i = 0; i < mdLen; ++i) {
        // Appends to the string Start emptied; a SHA-256 digest of 32 bytes gives 64 digits.
        fingerprint_ += kHex[md[i] >> 4];
        fingerprint_ += kHex[md[i] & 15];
    }
    std::string why;
    if (!CertificateAccepted(options_.host, options_.pinnedSha256, fingerprint_, &why))
        return Fail(why);
    // Must come before SendLogin, as SendRaw refuses to send while the state is still Handshaking.
    state_ = State::LoggingIn;
    lastHeard_ = lastPing_ = now;
    SendLogin();
    CarrySession(now);
}

void Connection::SendLogin() {
    qvmumble::Version v;
    v.set_version(kClientVersion);
    v.set_release("quorvix");
    v.set_os("Linux");
    SendRaw(MessageType::Version, v.SerializeAsString());
    qvmumble::Authenticate a;
    a.set_username(options_.username);
    // An empty password is left out of the message altogether.
    if (!options_.password.empty()) a.set_password(options_.password);
    for (const auto& t : options_.tokens) a.add_tokens(t);
    a.set_opus(true);
    SendRaw(MessageType::Authenticate, a.SerializeAsString());
    engine::Log("mumble: logging in to {}:{} as '{}'", options_.host, options_.port,
                options_.username);
}

void Connection::CarrySession(double now) {
    bool eof = false;
    if (!PumpIn(eof)) return;
    std::uint8_t buf[16384];
    // Reads until OpenSSL has no whole record left: decrypted data waiting inside it would not
    // make the socket readable again.
    for (;;) {
        const int n = ::SSL_read(tls_->ssl, buf, sizeof(buf));
        if (n > 0) {
            lastHeard_ = now;
            Receive(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), now);
            if (!tls_) return;  // a Reject or a failure closed it
            continue;
        }
        const int e = ::SSL_get_error(tls_->ssl, n);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) break;
        if (e == SSL_ERROR_ZERO_RETURN) return Fail("closed by the server");
        return Fail(SslErrorText("tls read"));
    }
    // Checked after the loop, so messages that arrived together with the close are still
    // dispatched.
    if (eof) return Fail("closed by the server");
    // With the defaults and a login at 2, a ping is due at 17, and a server still silent at 32 is
    // given up.
    if (now - lastPing_ >= options_.pingSeconds) {
        lastPing_ = now;
        qvmumble::Ping p;
        p.set_timestamp(static_cast<std::uint64_t>(now * 1000));
        if (SendRaw(MessageType::Ping, p.SerializeAsString())) ++pingsSent_;
        // A failed send has already queued Lost; the silence test below could queue a second one.
        if (!tls_) return;
    }
    if (now - lastHeard_ >= options_.silenceSeconds)
        return Fail("nothing from the server in " +
                    std::to_string(static_cast<int>(options_.silenceSeconds)) + " s");
    // Retries bytes left over from an earlier full socket, even when nothing new was sent.
    PumpOut();
}

// False means Fail has run and tls_ is gone. An orderly end by the server gives true with eof set,
// so the caller can first use what was read.
bool Connection::PumpIn(bool& eof) {
    std::uint8_t buf[16384];
    std::size_t total = 0;
    // Tested before each read, so the total may pass the limit by less than one buffer.
    while (total < kMaxReadPerPoll) {
        const ssize_t n = ::recv(fd_, buf, sizeof(buf), 0);
        if (n > 0) {
            ::BIO_write(tls_->in, buf, static_cast<int>(n));
            total += static_cast<std::size_t>(n);
            bytesReceived_ += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n == 0) {
            eof = true;
            break;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        Fail(ErrnoText("receive failed", errno));
        return false;
    }
    return true;
}

bool Connection::PumpOut() {
    if (!tls_) return false;
    std::uint8_t buf[16384];
    for (;;) {
        const int n = ::BIO_read(tls_->out, buf, sizeof(buf));
        if (n <= 0) break;
        rawOut_.insert(rawOut_.end(), buf, buf + n);
    }
    std::size_t sent = 0;
    while (sent < rawOut_.size()) {
        const ssize_t n = ::send(fd_, rawOut_.data() + sent, rawOut_.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            bytesSent_ += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Fail(ErrnoText("send failed", errno));
        return false;
    }
    // Only the part sent is removed, keeping the record bytes in order: of 50000 bytes with 30000
    // taken, the last 20000 wait for the next call.
    rawOut_.erase(rawOut_.begin(), rawOut_.begin() + static_cast<std::ptrdiff_t>(sent));
    if (rawOut_.size() > kMaxUnsentBytes) {
        Fail("the server reads nothing of what is sent");
        return false;
    }
    return true;
}

// False means either that the state does not allow sending, with the connection untouched, or that
// the send failed and closed it. True may still leave bytes waiting in rawOut_.
bool Connection::SendRaw(MessageType type, const std::string& body) {
    if (state_ != State::LoggingIn && state_ != State::Ready) return false;
    std::vector<std::uint8_t> frame;
    AppendFrame(frame, type,
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(body.data()),
                                              body.size()));
    // Without a socket (tests, fuzzing) the message goes nowhere.
    if (!tls_) return true;
    // The write lands in a memory buffer and does not depend on room in the socket, so a result of
    // zero or less counts as failure.
    if (::SSL_write(tls_->ssl, frame.data(), static_cast<int>(frame.size())) <= 0) {
        Fail(SslErrorText("tls write"));
        return false;
    }
    return PumpOut();
}

// Drops queued events too, unlike Start. Poll must not follow, since with no socket its read fails
// and ends in Lost.
void Connection::AssumeLoggingIn(double now) {
    Shut();
    reader_ = MessageReader{};
    channels_.clear();
    users_.clear();
    events_.clear();
    session_ = 0;
    state_ = State::LoggingIn;
    startedAt_ = lastHeard_ = lastPing_ = now_ = now;
}

}  // namespace mumble
