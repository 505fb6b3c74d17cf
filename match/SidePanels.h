#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "voice/MicInput.h"

namespace match {
class MatchHost;
}
class GamePanel;
namespace economy {
class ContentTables;
}

// The roles panel of the match screen: a list page of the nine roles and a
// detail page of one. It always opens on the list.
class RolePanel : public ui::Panel {
  public:
    RolePanel(match::MatchHost& host, const economy::ContentTables& tables);
    void OnShow() override { Reset(); }
    void Reset();
    void OpenRoleDetail(int role);

    ui::Node* RolesPanel = nullptr;  // the list page
    ui::Node* RoleDetails = nullptr;
    ui::Text* textInfo = nullptr;
    ui::Text* textLabel = nullptr;

  private:
    match::MatchHost& host_;
    const economy::ContentTables& tables_;
};

// The in-match settings: the room code, the music and sound switches and the
// how-to-play page.
class PopUpGameSettingsPanel : public ui::Panel {
  public:
    PopUpGameSettingsPanel(match::MatchHost& host, GamePanel& game);
    ~PopUpGameSettingsPanel() override;
    void OnShow() override;
    void OnHide() override;
    void FixedUpdate() override;
    void MusicClick();
    void SoundClick();
    void HowToPlayClick();

    ui::Node* settings = nullptr;
    ui::Node* howToPlay = nullptr;
    ui::Image* imgMusic = nullptr;
    ui::Image* imgSound = nullptr;
    ui::Text* txtMusicState = nullptr;  // "On" or "Off" on the switch
    ui::Text* txtSoundState = nullptr;
    ui::ScrollList* howToPlayList = nullptr;  // the roles, then the tours
    ui::Button* btnCode = nullptr;
    ui::Text* txtCode = nullptr;
    // The microphone level meter, so a player can see the microphone hears them
    // before unmuting at the table; none when the client has no microphone.
    ui::Image* micSlider = nullptr;
    std::unique_ptr<MicInput> micInput;
    std::string MusicOn = "MusicOn", MusicOff = "MusicOff", SoundOn = "SoundOn",
                SoundOff = "SoundOff";

  private:
    void RefreshIcons();
    void FillHowToPlay();
    match::MatchHost& host_;
    GamePanel& game_;
};

// The report form for a seated player: six causes, sent as FT_REPORT only
// when at least one is ticked.
class PopUpReportPanel : public ui::Panel {
  public:
    PopUpReportPanel(match::MatchHost& host, GamePanel& game);
    void ShowReport(int ID);
    void SendReport();

    ui::Toggle* abbuse = nullptr;
    ui::Toggle* sabotage = nullptr;
    ui::Toggle* spam = nullptr;
    ui::Toggle* leaving = nullptr;
    ui::Toggle* inappopriate = nullptr;
    ui::Toggle* cheating = nullptr;
    int playerID = -1;

  private:
    match::MatchHost& host_;
    GamePanel& game_;
};
