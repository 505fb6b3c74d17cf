#pragma once
#include <vector>

#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "session/LobbyContext.h"

// A page of fixed texts opened from the settings screen: a title, a back
// button and paragraphs from the language files in a list that scrolls.
// Its back button and the back key return to the settings screen.
class TextPagePanel : public ui::Panel {
  public:
    TextPagePanel(const char* name, const LobbyContext& lobby, const char* titleKey,
                  const std::vector<const char*>& paragraphKeys);
    void OnShow() override;
    void BackClick();

    ui::ScrollList* content = nullptr;

  private:
    LobbyContext lobby_;
};

// What the game does with the player's data.
class PrivacyPanel : public TextPagePanel {
  public:
    explicit PrivacyPanel(const LobbyContext& lobby);
};

// The terms of use.
class TermsPanel : public TextPagePanel {
  public:
    explicit TermsPanel(const LobbyContext& lobby);
};
