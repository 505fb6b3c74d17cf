/*
 * Encodes captured frames into packets, with sending_ remembering across polls whether a spurt is
 * open.
 */
#include "voice/VoiceTransmitter.h"

namespace voice {

void VoiceTransmitter::Stop() {
    capture_.Stop();
    // Without this, a later Poll(false) could still emit an end mark.
    sending_ = false;
}

std::vector<VoicePacket> VoiceTransmitter::Poll(bool transmit) {
    std::vector<VoicePacket> out;
    for (const AudioFrame& frame : capture_.Take()) {
        const uint64_t seq = sequence_++;
        if (!transmit && !sending_) continue;
        VoicePacket p;
        p.sequence = seq;
        p.opus = encoder_.Encode(frame);
        p.lastInSpurt = !transmit;
        // The end-marked frame clears this, so the next untransmitted frame is skipped.
        sending_ = transmit;
        if (!p.opus.empty()) out.push_back(std::move(p));
    }
    return out;
}

}  // namespace voice
