#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Routines.h"
#include "engine/Services.h"
#include "engine/Tweens.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Widgets.h"
#include "news/NewsList.h"
#include "session/LobbyContext.h"

// The main menu's news: the announcements of the news service in the
// player's language, a list page with a row per item (unread rows stand out)
// and a content page with one item. An item opened is marked read in the
// stored preferences ("newsreaded" and its id, 1 when read). The menu's news
// button carries the unread indicator, which pulses while any listed item is
// unread; the newest item, when unread, opens by itself once a list arrives.
//
// The download never holds a frame: the answer comes back through the HTTP
// service's completion, and one that has not come within kTimeoutSeconds on
// the client's clock is given up (a late answer is then ignored). A failed,
// late or unreadable answer leaves an empty list, shows nothing and writes
// one log line.
class PopUpNews : public ui::Panel {
  public:
    static constexpr double kTimeoutSeconds = 10;

    // `newsButton`: the main menu's news button, which gets the indicator.
    PopUpNews(const LobbyContext& lobby, ui::Button& newsButton);

    // Opening the pop-up starts a download.
    void OnShow() override;

    void DownloadNews();
    bool IsReaded(int newsId) const;
    void OpenNews(int newsId);
    void LoadNews();
    // The content page's way back to the list.
    void BackClick();
    void CloseClick();

    // The address the list of `language` is fetched from.
    std::string NewsUrl(const std::string& language) const;
    bool Downloading() const { return request_ != 0; }

    // The last list; absent when the last document had none.
    std::optional<std::vector<News>> news;
    std::vector<ui::Button*> newsGO;
    bool isUnreaded = false;

    ui::Node* listPage = nullptr;
    ui::ScrollList* newsList = nullptr;
    ui::Text* txtEmpty = nullptr;
    ui::Node* contentPage = nullptr;
    ui::Text* txtNewsTitle = nullptr;
    ui::ScrollList* contentScroll = nullptr;
    ui::Text* txtNewsContent = nullptr;
    ui::Button* btnBack = nullptr;
    ui::Button* btnClose = nullptr;
    // On the main menu's news button.
    ui::Image* newsUnread = nullptr;

  private:
    ui::Button& MakeRow(const News& item, bool unread);
    void Answered(std::uint64_t request, const engine::HttpResponse& answer);
    void Failed(const std::string& why);
    void ShowButtons(bool item);
    void ShowIndicator(bool shown);
    void Pulse();

    LobbyContext lobby_;
    ui::Node* contentCell_ = nullptr;
    std::uint64_t request_ = 0;  // the download waited for; 0: none
    std::uint64_t lastRequest_ = 0;
    engine::Routines::Handle timeout_ = 0;
    std::string url_;
    bool openedItself_ = false;  // shown by a new item, not by the player
    engine::TweenPtr pulse_;
};
