/*
 * Keeps a text widget in the current language by registering with the manager for as long as both
 * live.
 */
#include "services/LanguageLabel.h"

#include "services/LanguageManager.h"

namespace services {

LanguageLabel::LanguageLabel(std::string name, LanguageManager& manager, std::string key_,
                             float fontSize)
    : ui::Text(std::move(name), "", fontSize), key(std::move(key_)), manager_(&manager) {
    manager_->Register(this);
    Refresh();
}

LanguageLabel::~LanguageLabel() {
    if (manager_) manager_->Unregister(this);
}

void LanguageLabel::SetKey(const std::string& newKey) {
    key = newKey;
    Refresh();
}

void LanguageLabel::Refresh() {
    if (manager_) text = manager_->GetText(key);
}

// The manager passes over inactive labels, so a language change missed in the meantime is caught
// up here.
void LanguageLabel::OnEnable() {
    Refresh();
}

}  // namespace services
