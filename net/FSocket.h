#pragma once
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/FPacket.h"
#include "net/FrameReader.h"
#include "net/PacketQueue.h"

namespace FTServerCore {

// One TCP connection to one server (IPv4). Nothing here waits on the network
// from the main thread: Connect starts an attempt that Poll, called once a
// frame with the caller's clock, carries on until it works, fails or runs
// past its deadline; a host name is resolved on a thread of its own. Messages
// sent meanwhile are held and written, in order, once the connection works.
// One receive thread per connection frames the incoming bytes (FrameReader)
// into FPackets on the queue, tagged with the connection's id, and raises
// `disconnected` when the connection drops by itself. A failed or abandoned
// attempt raises it too: to the player it is the same lost connection.
class FSocket {
  public:
    static constexpr std::uint8_t PACKET_START1 = FPacket::PACKET_START1;
    static constexpr std::uint8_t PACKET_START2 = FPacket::PACKET_START2;
    static constexpr std::uint8_t PACKET_END1 = FPacket::PACKET_END1;
    static constexpr std::uint8_t PACKET_END2 = FPacket::PACKET_END2;
    // How long an attempt may take on the poller's clock, resolving included.
    static constexpr double kConnectSeconds = 5.0;
    // How long one Send may wait for a server that reads nothing before the
    // connection is given up (the frames wait with it, so it stays short).
    int sendTimeoutMs = 2000;

    // Stores host and port; nothing is opened.
    FSocket(std::string IP, int Port, PacketQueue& queue, std::atomic<bool>& disconnected);
    ~FSocket();
    FSocket(const FSocket&) = delete;
    FSocket& operator=(const FSocket&) = delete;

    // Closes any earlier connection and starts a new attempt. True while it
    // is under way or already works (a loopback peer usually answers before
    // this returns); false when it failed at once, which raises
    // `disconnected` like any failure.
    bool Connect();
    bool ConnectAsync() { return Connect(); }
    // Carries a connection attempt on; `now` is the caller's clock in
    // seconds. The deadline counts from the first Poll of the attempt.
    void Poll(double now);
    // Closes on the client's request: no lost-connection report follows.
    // Returns once the receive thread has ended.
    void Disconnect();
    void DisconnectAsync() { Disconnect(); }
    // Gives up on the connection (a deadline passed, the player stopped
    // waiting): closes it, keeps `why` as its drop reason and raises
    // `disconnected`.
    void Abandon(const std::string& why);
    // Writes one framed message. While an attempt is under way the message
    // is held; while the connection is down it is dropped and the result is
    // true; a failed write closes the connection, raises `disconnected` and
    // gives false.
    bool Send(const FPacket& pData);
    bool IsConnected() const { return _cWorking.load(); }
    // An attempt is under way (main thread).
    bool IsConnecting() const { return connecting_; }
    // The last connection dropped, failed or was abandoned (main thread).
    bool Dropped() const { return dropped_.load(); }
    // The id the current (or last) connection tags its messages with; every
    // attempt of every socket gets a new one, never 0.
    std::uint64_t Id() const { return id_; }

    // Receive thread: appends one message to the queue.
    void _newMessageReceivedTrigger(FPacket _message);
    // Either thread: raises the owner's `disconnected` flag.
    void _connectionClosedTrigger();

    // Main thread: sees every message the client sends or holds, for the
    // owner that waits for answers.
    std::function<void(const FPacket&)> onSend;

    const std::string& ServerIpAdress() const { return serverIpAdress; }
    int ServerPort() const { return serverPort; }
    // Frames written to the socket since construction (main thread).
    std::uint64_t SentFrames() const { return sentFrames_; }
    // Why the last receive loop stopped framing, FrameError::None when the
    // stream ended or the client closed it.
    FrameError LastFrameError() const { return lastFrameError_.load(); }
    // errno-style text of the last failed Connect or Send (main thread).
    const std::string& LastError() const { return lastError_; }
    // After the connection dropped by itself or failed: why, in a few words
    // ("closed by the server", "framing error: ...", "receive failed: ...",
    // "send failed: ...", "connect: ..."). Empty while it works or after the
    // client closed it. Main thread.
    std::string DropReason() const;

  private:
    struct Resolving;
    static void Resolve(std::shared_ptr<Resolving> out, std::string host, int port);
    void Listen(int fd, std::uint64_t id);
    bool WriteAll(const std::vector<std::uint8_t>& bytes);
    bool StartConnect(const sockaddr_in& addr);
    bool Established();
    void Fail(const std::string& why);

    std::string serverIpAdress;
    int serverPort;
    PacketQueue& queue_;
    std::atomic<bool>& disconnected_;

    int _clientSocket = -1;
    sockaddr_in ipep{};
    std::thread _cThread;
    std::atomic<bool> _cWorking{false};
    std::atomic<bool> _disconnect{false};
    std::atomic<FrameError> lastFrameError_{FrameError::None};
    // How the last receive loop ended, and the errno of a failed receive.
    std::atomic<FrameReader::Outcome> lastOutcome_{FrameReader::Outcome::Stopped};
    std::atomic<int> lastRecvErrno_{0};
    std::atomic<bool> dropped_{false};
    // ---- the attempt under way (main thread only)
    bool connecting_ = false;
    bool started_ = false;  // its first Poll has been seen
    double startedAt_ = 0;
    std::shared_ptr<Resolving> resolving_;  // a name being looked up
    std::vector<std::vector<std::uint8_t>> held_;
    std::uint64_t id_ = 0;
    std::string abandoned_;  // the reason of a failed or abandoned attempt
    bool sendFailed_ = false;
    std::uint64_t sentFrames_ = 0;
    std::string lastError_;
};

}  // namespace FTServerCore
