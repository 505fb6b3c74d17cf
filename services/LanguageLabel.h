#pragma once
#include <string>

#include "engine/ui/Widgets.h"

namespace services {

class LanguageManager;

// A label that shows the text of a fixed key and follows language changes.
// It fills itself when built and whenever it is enabled; while it is active in
// the tree the manager refreshes it on a language change.
class LanguageLabel : public ui::Text {
  public:
    LanguageLabel(std::string name, LanguageManager& manager, std::string key = "",
                  float fontSize = 40);
    ~LanguageLabel() override;

    // Sets the key and shows its text at once.
    void SetKey(const std::string& newKey);
    // Shows the text of `key` in the current language.
    void Refresh();
    void OnEnable() override;

    std::string key;

  private:
    friend class LanguageManager;
    LanguageManager* manager_;  // cleared when the manager goes first
};

}  // namespace services
