/*
 * Builds the news pop-up and carries an announcement list from the HTTP service to the screen.
 * Each download gets a number, and both the answer and the timeout act only while that number is
 * the one waited for. Either outcome replaces the stored list and goes through the same rebuild of
 * the rows, which also settles the unread indicator. Read state lives in the stored preferences
 * alone, so rows and indicator are worked out from it again rather than kept in step.
 */
#include "news/PopUpNews.h"

#include <algorithm>
#include <utility>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "services/LanguageLabel.h"
#include "services/LanguageManager.h"
#include "session/ClientOptions.h"
#include "session/Sounds.h"
#include "ui/Factories.h"
#include "ui/PopUpBackdrop.h"

namespace {

constexpr ui::Vec2 kBox{960, 1480};
constexpr ui::Vec2 kRow{860, 130};
constexpr ui::Vec2 kSheet{900, 1060};
// Fits under the title inside kSheet, measured from the sheet's centre: the title spans 310 to
// 510, this view -500 to 280, and the sheet ends at -530 and 530. Changing one height or position
// means checking the others.
constexpr ui::Vec2 kContentView{820, 780};
// What a row's two lines and the item's three title lines hold.
constexpr std::size_t kRowTitleChars = 48;
constexpr std::size_t kTitleChars = 70;
// The indicator's pulse starts from this green, see-through.
constexpr ui::Color kIndicatorStart{96 / 255.0f, 255 / 255.0f, 122 / 255.0f, 0};
constexpr double kPulseSeconds = 0.6;

}  // namespace

// Builds both pages once; later calls only switch which one is active and refill them. The
// indicator is added to the menu's button and not to this pop-up, so that button has to outlive
// every use of newsUnread.
PopUpNews::PopUpNews(const LobbyContext& lobby, ui::Button& newsButton)
    : ui::Panel("popUpNews", lobby.engine), lobby_(lobby) {
    const ui::Theme& th = ui::theme();
    auto& lang = lobby.language;
    ui::AddPopUpBackdrop(*this, th.popUp.dim);
    auto& box = ui::MakePanel(*this, "box", kBox);
    ui::MakeLabel(box, "txtHeading", lang, "IDS_NEWS", th.font.popUpHeading, {860, 100}, {0, 650});

    listPage = &box.Add<ui::Node>("listPage");
    listPage->stretch = true;
    // The rows sit on a sheet of their own, inset from its edges.
    auto& rowsSheet = ui::MakePanel(*listPage, "sheet", kSheet, th.color.panelList);
    rowsSheet.position = {0, 40};
    newsList = &listPage->Add<ui::ScrollList>("newsList");
    // Shorter than the sheet by one gap above and one below; both are centred at y 40, so scrolled
    // rows stay inside the sheet's edges.
    newsList->size = {kRow.x, kSheet.y - 2 * th.space.gap};
    newsList->position = {0, 40};
    newsList->cellSize = kRow;
    newsList->spacing = th.space.gap;
    newsList->color = th.color.panelList;
    txtEmpty = &ui::MakeLabel(*listPage, "txtEmpty", lang, "IDS_NONEWS", th.font.popUpMessage,
                              {800, 200}, {0, 40});
    txtEmpty->color = th.color.textOnDark;
    txtEmpty->SetActive(false);

    contentPage = &box.Add<ui::Node>("contentPage");
    contentPage->stretch = true;
    auto& sheet = ui::MakePanel(*contentPage, "sheet", kSheet, th.color.panelList);
    sheet.position = {0, 40};
    txtNewsTitle = &ui::MakeText(sheet, "txtNewsTitle", th.font.popUpTitle, {820, 200}, {0, 410});
    txtNewsTitle->bold = true;
    // The content scrolls: a long announcement is read to its end.
    contentScroll = &sheet.Add<ui::ScrollList>("contentScroll");
    contentScroll->size = kContentView;
    contentScroll->position = {0, -110};
    contentScroll->color = th.color.panelList;
    contentScroll->raycastTarget = true;
    contentScroll->spacing = 0;
    // The scroll list holds this single cell and the text stretches over it, so the cell height
    // set in OpenNews decides how far an item scrolls.
    contentCell_ = &contentScroll->content().Add<ui::Node>("cell");
    txtNewsContent = &contentCell_->Add<ui::Text>("txtNewsContent", "", th.font.body);
    txtNewsContent->stretch = true;
    txtNewsContent->halign = ui::HAlign::Left;
    txtNewsContent->valign = ui::VAlign::Top;
    contentPage->SetActive(false);

    btnBack = &ui::MakeDialogButton(box, "btnBack", lang, "IDS_NEWSLIST", -1);
    btnBack->position.y = -620;
    btnBack->AddListener([this] { BackClick(); });
    btnClose = &ui::MakeDialogButton(box, "btnClose", lang, "IDS_NEWSCLOSE", 1);
    btnClose->position.y = -620;
    btnClose->AddListener([this] { CloseClick(); });
    ShowButtons(false);

    // The back key leaves an opened item for the list, and the list for the menu.
    lobby.engine.SetBackLayer(*this, [this] {
        if (contentPage->active())
            BackClick();
        else
            CloseClick();
    });

    newsUnread = &newsButton.Add<ui::Image>("newsUnread");
    newsUnread->anchor = {1, 1};
    newsUnread->size = {40, 40};
    newsUnread->position = {-16, -16};
    newsUnread->cornerRadius = 20;
    newsUnread->color = kIndicatorStart;
    newsUnread->SetActive(false);
}

void PopUpNews::OnShow() {
    // Opened by itself for a new item (maybe before the menu showed, as at
    // start-up): that showing is not a player's opening, and downloading
    // again would take the item away.
    if (std::exchange(openedItself_, false)) return;
    DownloadNews();
}

std::string PopUpNews::NewsUrl(const std::string& language) const {
    // Trailing slashes are dropped so the join has exactly one: a base ending in "//" with
    // language "en" still ends in "/news/en".
    std::string base = lobby_.options.newsAddress;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/news/" + language;
}

// ---------------------------------------------------------------- download

void PopUpNews::DownloadNews() {
    listPage->SetActive(true);
    contentPage->SetActive(false);
    ShowButtons(false);
    // newsGO only points at rows held by the list's content, so both are emptied together; a
    // pointer left behind would be removed a second time by the next rebuild.
    for (ui::Button* row : newsGO) newsList->content().RemoveChild(row);
    newsGO.clear();
    // Hidden while the answer is awaited, so the pop-up does not claim there is no news before it
    // knows.
    txtEmpty->SetActive(false);

    if (lobby_.options.newsAddress.empty()) {
        Failed("no news address is set");
        return;
    }
    // Only the older timer is cancelled. The older HTTP request still completes, but its number no
    // longer matches: with 1 pending and 2 started, answer 1 is dropped by Answered.
    if (timeout_ != 0) engine().routines().Cancel(timeout_);
    // Counting up before use makes the first number 1, which keeps 0 free to mean that nothing is
    // awaited.
    const std::uint64_t request = ++lastRequest_;
    request_ = request;
    url_ = NewsUrl(lobby_.language.currentLanguage);
    timeout_ = engine().routines().After(
        kTimeoutSeconds,
        [this, request] {
            // This timer has fired, so its handle is forgotten before anything could cancel it.
            timeout_ = 0;
            if (request_ != request) return;
            request_ = 0;
            Failed(fmt::format("no answer in {} s", kTimeoutSeconds));
        },
        this, Lifetime());
    // The completion may come after the pop-up is gone (a client closing while
    // the service still works): it then finds nobody.
    engine().http().Get(url_, [this, request, alive = Lifetime()](engine::HttpResponse r) {
        if (alive.expired()) return;
        Answered(request, r);
    });
}

void PopUpNews::Answered(std::uint64_t request, const engine::HttpResponse& answer) {
    if (request != request_) return;  // given up, or a newer download waits
    // Cleared before Failed or LoadNews runs, since LoadNews shows the empty text only when no
    // download is awaited.
    request_ = 0;
    if (timeout_ != 0) engine().routines().Cancel(timeout_);
    timeout_ = 0;
    if (answer.status == 0) {
        Failed(answer.error.empty() ? "no answer" : answer.error);
        return;
    }
    if (answer.status != 200) {
        Failed(fmt::format("answered {}", answer.status));
        return;
    }
    news::NewsRead read = news::ReadNewsList(answer.body);
    if (!read.error.empty()) {
        Failed("unreadable list: " + read.error);
        return;
    }
    if (read.skipped > 0)
        engine::Log("news: {} entries of {} left out (not news)", read.skipped, url_);
    // May be absent when the document had no list; LoadNews then makes no rows, just as for an
    // empty one.
    news = std::move(read.list);
    LoadNews();
    // The last entry is taken as the newest. A player who closed the pop-up during the download
    // gets it opened again here if that entry is unread.
    if (news && !news->empty() && !IsReaded(news->back().Id)) {
        if (!active()) {
            // Set before SetActive, because OnShow consumes it; otherwise that showing would start
            // another download and hide the item.
            openedItself_ = true;
            SetActive(true);
        }
        OpenNews(news->back().Id);
    }
}

void PopUpNews::Failed(const std::string& why) {
    engine::Log("news: {}: {}", url_.empty() ? "download" : url_, why);
    // Leaves a present but empty list, so rows of an earlier download do not survive a failure and
    // the indicator goes out.
    news.emplace();
    LoadNews();
}

// ---------------------------------------------------------------- pages

bool PopUpNews::IsReaded(int newsId) const {
    // An id never stored reads as 0 and so counts as unread.
    return lobby_.engine.prefs().GetInt(news::ReadMarkKey(newsId), 0) == 1;
}

// Shows one item, marks it read and recomputes the indicator. An unknown id or an absent list
// changes nothing; with duplicate ids the first entry opens.
void PopUpNews::OpenNews(int newsId) {
    if (!news) return;
    const News* item = nullptr;
    for (const News& n : *news) {
        if (n.Id == newsId) {
            item = &n;
            break;
        }
    }
    if (item == nullptr) return;
    listPage->SetActive(false);
    contentPage->SetActive(true);
    ShowButtons(true);
    // Shortened first, so the limit counts the characters of the title itself and not what Literal
    // makes of them.
    txtNewsTitle->text = news::Literal(news::Shorten(item->Title, kTitleChars));
    txtNewsContent->text = news::Literal(item->Content);
    const ui::Theme& th = ui::theme();
    // At least as tall as the view: a text reckoned at 500 gets a 780 cell and does not scroll,
    // one at 1500 gets 1500 and leaves 720 to scroll.
    contentScroll->cellSize = {
        kContentView.x,
        std::max(kContentView.y, news::WrappedHeight(item->Content, th.font.body, kContentView.x))};
    contentScroll->scroll = 0;
    auto& prefs = lobby_.engine.prefs();
    // Stored before the loop below, so the item just opened no longer counts as unread.
    prefs.SetInt(news::ReadMarkKey(newsId), 1);
    prefs.Save();
    bool unread = false;
    for (const News& n : *news) unread = unread || !IsReaded(n.Id);
    isUnreaded = unread;
    ShowIndicator(isUnreaded);
}

void PopUpNews::LoadNews() {
    listPage->SetActive(true);
    contentPage->SetActive(false);
    ShowButtons(false);
    for (ui::Button* row : newsGO) newsList->content().RemoveChild(row);
    newsGO.clear();
    newsList->scroll = 0;
    isUnreaded = false;
    if (news) {
        for (const News& item : *news) {
            const bool unread = !IsReaded(item.Id);
            isUnreaded = isUnreaded || unread;
            newsGO.push_back(&MakeRow(item, unread));
        }
    }
    txtEmpty->SetActive(newsGO.empty() && request_ == 0);
    ShowIndicator(isUnreaded);
}

ui::Button& PopUpNews::MakeRow(const News& item, bool unread) {
    const ui::Theme& th = ui::theme();
    // Named by the number of rows so far; LoadNews appends the row only after this returns, so the
    // first is newsRow0.
    auto& row = newsList->content().Add<ui::Button>("newsRow" + std::to_string(newsGO.size()));
    row.color = unread ? th.color.buttonPrimary : th.color.rowBackground;
    row.cornerRadius = th.radius.button;
    auto& title = row.Add<ui::Text>(
        "txtTitle", news::Literal(news::Shorten(item.Title, kRowTitleChars)), th.font.row);
    title.halign = ui::HAlign::Left;
    title.bold = unread;
    title.color = th.color.textOnDark;
    if (unread) {
        // An unread row carries the indicator's mark before its title.
        auto& mark = row.Add<ui::Image>("imgUnread");
        mark.anchor = {0, 0.5f};
        mark.size = {28, 28};
        mark.position = {36, 0};
        mark.cornerRadius = 14;
        mark.color = kIndicatorStart;
        // The shared colour has alpha 0 for the pulse; a row's mark does not pulse and would stay
        // invisible without this.
        mark.color.a = 1;
    }
    // Inset from the row's edges, and clear of the mark.
    title.size = {kRow.x - (unread ? 110.0f : 60.0f), kRow.y - 20};
    // An unread title is 750 wide and shifted by 35, so it starts 90 from the left edge and ends
    // 20 from the right; a read one is 800 wide with 30 on both sides.
    title.position.x = unread ? 35.0f : 0.0f;
    // Copied because item refers into news, which a later answer replaces while the listener may
    // still exist.
    const int id = item.Id;
    row.AddListener([this, id] { OpenNews(id); });
    lobby_.sounds.AttachClickSound(row);
    return row;
}

// The list has only the close button, in the middle; an item has the way
// back to the list beside it.
void PopUpNews::ShowButtons(bool item) {
    btnBack->SetActive(item);
    btnClose->position.x = item ? ui::theme().space.dialogButtonGap / 2 : 0;
}

void PopUpNews::BackClick() {
    // Rebuilds the rows instead of just showing them, so the item just read loses its unread look.
    LoadNews();
}

void PopUpNews::CloseClick() {
    SetActive(false);
}

// ---------------------------------------------------------------- indicator

void PopUpNews::ShowIndicator(bool shown) {
    // An unchanged state leaves the running pulse alone, as when one of two unread items is
    // opened.
    if (shown == newsUnread->active()) return;
    newsUnread->SetActive(shown);
    if (pulse_) pulse_->Kill();
    pulse_.reset();
    newsUnread->color = kIndicatorStart;
    if (shown) Pulse();
}

// The pulse: in, out, and again from the see-through green.
void PopUpNews::Pulse() {
    auto& tweens = engine().tweens();
    newsUnread->color = kIndicatorStart;
    auto seq = tweens.NewSequence();
    // One round lasts 1.2 s: alpha 0 to 1 in 0.6 s, then down to 0.25 in another 0.6 s.
    seq->Append(tweens.Alpha(*newsUnread, 1, kPulseSeconds)->SetEase(engine::Ease::InOutQuad));
    seq->Append(tweens.Alpha(*newsUnread, 0.25f, kPulseSeconds)->SetEase(engine::Ease::InOutQuad));
    // Again from the start for as long as it shows (ShowIndicator ends it).
    seq->SetLoops(-1);
    // Kept so ShowIndicator can kill it; an endless sequence does not finish by itself.
    pulse_ = Own(engine::TweenPtr(seq));
}
