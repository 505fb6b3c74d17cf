#pragma once
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "net/FPacket.h"
#include "net/FrameReader.h"
#include "net/PacketQueue.h"

namespace FTServerCore {

// One TCP connection to one server (IPv4). Connect, Send and Disconnect are
// blocking calls made on the main thread; one receive thread per connection
// frames the incoming bytes (FrameReader) into FPackets on the queue and raises
// `disconnected` when the connection drops by itself.
class FSocket {
  public:
    static constexpr std::uint8_t PACKET_START1 = FPacket::PACKET_START1;
    static constexpr std::uint8_t PACKET_START2 = FPacket::PACKET_START2;
    static constexpr std::uint8_t PACKET_END1 = FPacket::PACKET_END1;
    static constexpr std::uint8_t PACKET_END2 = FPacket::PACKET_END2;

    // Stores host and port; nothing is opened.
    FSocket(std::string IP, int Port, PacketQueue& queue, std::atomic<bool>& disconnected);
    ~FSocket();
    FSocket(const FSocket&) = delete;
    FSocket& operator=(const FSocket&) = delete;

    // Resolves the host (first IPv4 address), connects and starts the receive
    // thread. False on any failure; nothing is reported further.
    bool Connect();
    bool ConnectAsync() { return Connect(); }
    // Closes on the client's request: no lost-connection report follows.
    // Returns once the receive thread has ended.
    void Disconnect();
    void DisconnectAsync() { Disconnect(); }
    // Writes one framed message. While the connection is down the message is
    // dropped and the result is true; a failed write closes the connection,
    // raises `disconnected` and gives false.
    bool Send(const FPacket& pData);
    bool IsConnected() const { return _cWorking.load(); }

    // Receive thread: appends one message to the queue.
    void _newMessageReceivedTrigger(FPacket _message);
    // Either thread: raises the owner's `disconnected` flag.
    void _connectionClosedTrigger();

    const std::string& ServerIpAdress() const { return serverIpAdress; }
    int ServerPort() const { return serverPort; }
    // Frames written to the socket since construction (main thread).
    std::uint64_t SentFrames() const { return sentFrames_; }
    // Why the last receive loop stopped framing, FrameError::None when the
    // stream ended or the client closed it.
    FrameError LastFrameError() const { return lastFrameError_.load(); }
    // errno-style text of the last failed Connect or Send (main thread).
    const std::string& LastError() const { return lastError_; }
    // After the connection dropped by itself: why, in a few words ("closed by
    // the server", "framing error: ...", "receive failed: ...", "send failed:
    // ..."). Empty while it works or after the client closed it. Main thread.
    std::string DropReason() const;

  private:
    void Listen(int fd);
    bool WriteAll(const std::vector<std::uint8_t>& bytes);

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
    bool sendFailed_ = false;
    std::uint64_t sentFrames_ = 0;
    std::string lastError_;
};

}  // namespace FTServerCore
