#pragma once
#include <string>
#include <vector>

#include "voice/AudioFrame.h"
#include "voice/MicCapture.h"
#include "voice/OpusCodec.h"

namespace voice {

// The local player's voice out: the microphone's frames encoded and numbered,
// ready for the network. Every captured frame takes a number, sent or not,
// so the receiver sees a pause as a gap of the right length; the frame after
// transmission stops goes out marked as the end of the spurt.
class VoiceTransmitter {
  public:
    explicit VoiceTransmitter(MicrophoneSource& mic, int bitrate = VoiceEncoder::kDefaultBitrate)
        : capture_(mic), encoder_(bitrate) {}

    bool Start(const std::string& device = {}) { return capture_.Start(device); }
    void Stop();
    bool Running() const { return capture_.Running(); }
    // The packets of the frames captured since the last call. With `transmit`
    // false (muted, or nowhere to send) nothing goes out but the end mark.
    std::vector<VoicePacket> Poll(bool transmit);
    VoiceEncoder& encoder() { return encoder_; }
    uint64_t NextSequence() const { return sequence_; }

  private:
    MicCapture capture_;
    VoiceEncoder encoder_;
    uint64_t sequence_ = 0;
    bool sending_ = false;
};

}  // namespace voice
