#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "voice/VoiceChatManager.h"
#include "voice/VoiceService.h"
#include "voice/VoiceSettings.h"

namespace engine {
class Engine;
}
namespace voice {
class InProcessVoiceServer;
}

// The match's voice chat: signing in when the game server seats the player,
// the match and night channels, presence, binding voice participants to seats
// and turning channel text into chat lines. It knows the match screen only
// through its host, which the client fills in.
class MatchVoice {
  public:
    // What the voice chat needs from the match screen. Every step may be
    // empty (no match screen): then it does nothing, or finds no seat.
    struct Host {
        // A chat line of the client's own (a text key already looked up).
        std::function<void(const std::string& text)> showChatLine;
        std::function<void(const std::string& sender, const std::string& text)> receivedChat;
        std::function<bool()> isNight;
        // The seat whose shown name matches a voice display name, or -1.
        std::function<int(const std::string& displayName)> seatOf;
        std::function<void(int seat, voice::Participant* participant)> bindSeat;
        std::function<void(int seat, bool speaking)> seatSpeaking;
        // Every seat bound to `participant` lets go of it.
        std::function<void(voice::Participant* participant)> unbind;
        // Looks a text key up in the current language.
        std::function<std::string(const std::string& key)> text;
    };
    enum class MatchStatus { Open = 0, Closed = 1, Seeking = 2 };

    // On the service given (the program's: the voice server's back end).
    MatchVoice(engine::Engine& engine, std::unique_ptr<voice::VoiceService> service,
               const voice::VoiceSettings& settings);
    // On the in-process service (tests): a shared server seats several
    // players together; without one the client talks to one of its own.
    MatchVoice(engine::Engine& engine, std::shared_ptr<voice::InProcessVoiceServer> server,
               const voice::VoiceSettings& settings);
    ~MatchVoice();
    MatchVoice(const MatchVoice&) = delete;
    MatchVoice& operator=(const MatchVoice&) = delete;

    Host host;

    void LoginToVoiceService(const std::string& ChannelID, const std::string& nickAndNum,
                             const std::string& nickAndQueue);
    void LogoutOfVoiceService();
    void LoginToVoice(const std::string& nickAndNum, const std::string& nickAndQueue);
    void OnUserLoggedIn();
    void OnUserLoggedOut();
    void JoinLobbyChannel();
    // Role 1 to 3 at role assignment: the night channel now, or once logged in.
    void JoinNightChannel();
    void SendLobbyUpdate(MatchStatus status);
    void OnVoiceParticipantAdded(const std::string& username, const voice::ChannelId& channel,
                                 const voice::ParticipantPtr& participant);
    void OnTextMessageLogReceivedEvent(const std::string& sender,
                                       const voice::TextMessage& channelTextMessage);
    // The seat whose shown name matches a voice display name, or -1.
    int VoiceSeat(const std::string& displayName) const;
    // Transmits into the match channel, or the night channel when `night`.
    void TransmitNight(bool night);
    // Sends a chat line on the match channel; false when it was not sent.
    bool SendText(const std::string& text);

    // The lobby sees the wrapper as a VoiceSession; there is no sign-in until
    // a match makes one.
    std::unique_ptr<VoiceChatManager> voiceChatManager;
    bool IsVoiceChat = false;    // the room carries voice; otherwise its channel is text only
    std::string VoiceChannelID;  // the match channel, empty when none
    // Participants seen in this match's channels; seats point at them.
    std::vector<voice::ParticipantPtr> ParticipantList;
    bool Join_2 = false;  // join the night channel as soon as the login completes
    std::string lastMsgU, lastMsg;

  private:
    voice::ChannelSessionPtr ActiveVoiceChannel(const std::string& name) const;
    void TransmitInto(const std::string& channelName);
    void ForgetVoiceParticipants();
    void Stop();

    engine::Engine& engine_;
    std::unique_ptr<voice::VoiceService> voiceService_;
    uint64_t voiceLoggedIn_ = 0, voiceLoggedOut_ = 0, voiceText_ = 0, voiceParticipantAdded_ = 0;
    std::vector<std::pair<std::weak_ptr<voice::Participant>, uint64_t>> participantWatches_;
};
