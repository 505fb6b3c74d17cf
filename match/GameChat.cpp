// The bottom of the match screen: the chat (log and input), the emote and
// gift pages with their cool-down buttons, the coin bar, and the two chat
// layouts that follow the on-screen keyboard.
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "economy/tables/ContentTables.h"
#include "match/GamePanel.h"
#include "match/MatchHost.h"
#include "net/Define.h"
#include "protocol/Game.h"
#include "services/LanguageManager.h"
#include "ui/Theme.h"

namespace Define = FTServerCore::Define;
using FTServerCore::FPacket;

namespace {
constexpr double kCoolDown = 5.0;
constexpr float kMiniWidth = 826, kMiniTop = -1515;
// The coin bar rests in the chat's bottom row, right of the input, so it
// covers no line of the log.
// The gift page keeps the coin bar where it rests, in the input's row: at the
// page's own corner it covered the second row of gifts and the emote button.
const ui::Vec2 kCoinRest{706, 14}, kCoinGiftStart = kCoinRest, kCoinGift = kCoinRest;
const ui::Vec2 kCoinSize{240, 66};
// The mini chat: the log over the input row; the input leaves the row's
// right end to the coin bar.
const ui::Vec2 kMiniLog{800, 290}, kMiniInput{560, 70};
constexpr float kInputRow = 14;
// The input is a lighter shade of the dark frame, so the row belongs to the
// panel; its letters take the light ink.
const ui::Color kInputFace = ui::Color::FromBytes(62, 57, 80);

std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n\v\f";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitSpaces(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t sp = s.find(' ', start);
        out.push_back(s.substr(start, sp == std::string::npos ? std::string::npos : sp - start));
        if (sp == std::string::npos) break;
        start = sp + 1;
    }
    return out;
}

// A whole number that fits an int32, with an optional sign.
bool ParseInt32(const std::string& s, int32_t& out) {
    std::string_view v(s);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return false;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && ptr == v.data() + v.size();
}

// Over the gift page while a chosen gift waits for its seat: the choice alone
// does not say that the next tap on a player sends it.
class GiftPrompt : public ui::Node {
  public:
    GiftPrompt(std::string name, GamePanel& game, const ui::Node& page)
        : ui::Node(std::move(name)), game_(game), page_(page) {
        plate_ = &Add<ui::Image>("plate");
        plate_->stretch = true;
        plate_->color = ui::theme().color.panelDark;
        text_ = &plate_->Add<ui::Text>("text", "", ui::theme().font.chat);
        text_->stretch = true;
        text_->color = ui::theme().color.textOnDark;
        plate_->SetActive(false);
    }
    void Update(double) override {
        const bool waiting = page_.active() && game_.selectedGift != -1;
        if (waiting) text_->text = game_.host().GetText("IDS_GIFTTAPPLAYER");
        plate_->SetActive(waiting);
    }

  private:
    GamePanel& game_;
    const ui::Node& page_;
    ui::Image* plate_ = nullptr;
    ui::Text* text_ = nullptr;
};

void StartCoolDown(GamePanel& game, ui::Button& button, ui::Image& overlay) {
    overlay.fillAmount = 1;
    button.interactable = false;
    ui::Button* b = &button;
    game.Own(game.engine().tweens().Fill(overlay, 0, kCoolDown))
        ->SetEase(engine::Ease::Linear)
        ->OnComplete([b] { b->interactable = true; });
}
}  // namespace

// ---------------------------------------------------------------- buttons

EmoteItemInGame::EmoteItemInGame(std::string name, GamePanel& game)
    : ui::Button(std::move(name)), game_(game) {
    size = {150, 150};
    color = ui::theme().color.chatPanel;
    image = &Add<ui::Image>("image");
    image->size = {130, 130};
    image->preserveAspect = true;
    image->SetActive(false);
    buttonimage = &Add<ui::Image>("buttonimage");
    buttonimage->size = size;
    buttonimage->color = ui::theme().color.chatButtonShade;
    buttonimage->fillMethod = ui::FillMethod::Vertical;
    buttonimage->fillAmount = 0;
    AddListener([this] { Process(); });
}

void EmoteItemInGame::Build(const std::string& sprite, int i, int i2) {
    index = i;
    index2 = i2;
    buttonimage->fillAmount = 0;
    image->sprite = sprite;
    image->preserveAspect = true;
    image->SetActive(true);
}

void EmoteItemInGame::Clear() {
    index = index2 = -1;
    image->SetActive(false);
}

void EmoteItemInGame::Process() {
    if (index == -1) return;
    StartCoolDown(game_, *this, *buttonimage);
    game_.SendEmote(index, index2);
}

GiftItemInGame::GiftItemInGame(std::string name, GamePanel& game)
    : ui::Button(std::move(name)), game_(game) {
    size = {150, 190};
    color = ui::theme().color.chatPanel;
    image = &Add<ui::Image>("image");
    image->size = {120, 120};
    image->position = {0, 25};
    image->preserveAspect = true;
    // The price with the coin it is paid in.
    auto& coin = Add<ui::Image>("imgCoin", "iconCoin");
    coin.size = {36, 36};
    coin.position = {-45, -65};
    coin.preserveAspect = true;
    text = &Add<ui::Text>("text", "", ui::theme().font.chat);
    text->size = {100, 40};
    text->position = {15, -65};
    text->color = ui::theme().color.textOnDark;
    buttonimage = &Add<ui::Image>("buttonimage");
    buttonimage->size = size;
    buttonimage->color = ui::theme().color.chatButtonShade;
    buttonimage->fillMethod = ui::FillMethod::Vertical;
    buttonimage->fillAmount = 0;
    AddListener([this] { Process(); });
}

void GiftItemInGame::Build(const std::string& sprite, const std::string& label, int i) {
    index = i;
    image->sprite = sprite;
    buttonimage->fillAmount = 0;
    text->text = label;
}

void GiftItemInGame::Process() {
    StartCoolDown(game_, *this, *buttonimage);
    game_.selectedGift = index;
}

// ---------------------------------------------------------------- layout

void GamePanel::BuildBottom() {
    BottomFrameOnline = &Add<ui::Node>("BottomFrameOnline");
    BottomFrameOnline->stretch = true;
    BottomFrameLocal = &Add<ui::Node>("BottomFrameLocal");
    BottomFrameLocal->stretch = true;
    BottomFrameLocal->SetActive(false);

    bottomFrameImage = &BottomFrameOnline->Add<ui::Image>("BottomFrame");
    bottomFrameImage->anchor = {0.5f, 0};
    bottomFrameImage->pivot = {0.5f, 0};
    bottomFrameImage->color = ui::theme().color.chatFrame;
    bottomFrameImage->size = {kMiniWidth, engine::kCanvasHeight + kMiniTop};

    ChatView = &bottomFrameImage->Add<ui::Node>("ChatView");
    ChatView->stretch = true;
    chatScroll = &ChatView->Add<ui::ScrollList>("chatScroll");
    chatScroll->anchor = {0.5f, 1};
    chatScroll->pivot = {0.5f, 1};
    chatScroll->size = kMiniLog;
    chatScroll->position = {0, -10};
    chatScroll->cellSize = {kMiniLog.x - 10, kMiniLog.y};
    // Opaque, since a list's alpha would carry to the lines it holds; dark,
    // with light lines, and the senders' seat colours lifted where they would
    // not read on it (match::ChatLog).
    chatScroll->color = ui::Color::FromBytes(match::ChatLog::kPanel[0], match::ChatLog::kPanel[1],
                                             match::ChatLog::kPanel[2]);
    chatLog = &chatScroll->content().Add<ui::Text>("testBottomPanel", "", ui::theme().font.chat);
    chatLog->color = ui::theme().color.textOnDark;
    chatLog->halign = ui::HAlign::Left;
    chatLog->valign = ui::VAlign::Bottom;
    chatInput = &ChatView->Add<ui::TextInput>("chatInput");
    chatInput->anchor = {0, 0};
    chatInput->size = kMiniInput;
    chatInput->position = {13 + kMiniInput.x / 2, kInputRow + kMiniInput.y / 2};
    chatInput->characterLimit = 120;
    chatInput->color = kInputFace;

    // The pages are grids: a grid counts its columns from its own width, so
    // each has the frame's size (a stretched list would have none and stack
    // every item in one column). The gift page leaves room above for its prompt.
    auto page = [this](const char* name, ui::Vec2 cell, float top) -> ui::ScrollList& {
        auto& v = bottomFrameImage->Add<ui::ScrollList>(name);
        v.anchor = {0.5f, 0};
        v.pivot = {0.5f, 0};
        // Five whole cells of 150 and their spacing, centred in the frame.
        v.size = {790, engine::kCanvasHeight + kMiniTop - 10 - top};
        v.position = {0, 5};
        v.layout = ui::ScrollList::Layout::Grid;
        v.cellSize = cell;
        v.color = ui::theme().color.panelDark;  // the items take the lighter chat face
        v.SetActive(false);
        return v;
    };
    EmoteView = &page("EmoteView", {150, 150}, 0);
    EmoteGroupView = &EmoteView->content();
    GiftView = &page("GiftView", {150, 190}, 60);
    GiftGroupView = &GiftView->content();
    auto& prompt = bottomFrameImage->Add<GiftPrompt>("txtGiftPrompt", *this, *GiftView);
    prompt.anchor = {0.5f, 1};
    prompt.pivot = {0.5f, 1};
    prompt.size = {kMiniWidth - 10, 60};
    prompt.position = {0, -5};

    auto side = [this](const char* name, float x) -> ui::Node& {
        auto& n = BottomFrameOnline->Add<ui::Node>(name);
        n.anchor = {x, 0};
        n.size = {120, 400};
        n.position = {x == 0 ? 60.0f : -60.0f, 200};
        return n;
    };
    BottomLeft = &side("BottomLeft", 0);
    BottomRight = &side("BottomRight", 1);
    micButton = &BottomLeft->Add<ui::Button>("btnM2", "btnMic");
    micButton->size = {100, 100};
    micButton->position = {0, 100};
    micButton->AddListener([this] { MuteButton(); });
    MicDisable = &micButton->Add<ui::Image>("MicDisable", "imgMicDisable");
    MicDisable->size = {100, 100};
    btnEmotePage = &BottomLeft->Add<ui::Button>("btnEmotePage", "btnEmote");
    btnEmotePage->size = {100, 100};
    btnEmotePage->position = {0, -60};
    btnEmotePage->AddListener([this] { OpenEmotePage(); });
    btnGiftPage = &BottomRight->Add<ui::Button>("btnGiftPage", "btnGift");
    btnGiftPage->size = {100, 100};
    btnGiftPage->position = {0, 100};
    btnGiftPage->AddListener([this] { OpenGiftPage(); });

    barCoin = &BottomFrameOnline->Add<ui::Image>("barCoin", "barCoin");
    barCoin->anchor = {0, 0};
    barCoin->pivot = {0, 0};
    barCoin->size = kCoinSize;
    barCoin->position = kCoinRest;
    txtCoin = &barCoin->Add<ui::Text>("txtCoin", "0", ui::theme().font.small);
    txtCoin->size = {200, 60};
}

// ---------------------------------------------------------------- chat

void GamePanel::SendChatMessage(const std::string&) {
    SendChatMessage();
}

void GamePanel::SendChatMessage() {
    const std::string text = host_.language().ClearBlackListWords(Trim(chatInput->text()));
    chatInput->SetText("");
    if (text.empty() || isForceMuted) return;
    if (text.front() != '/') {
        if (voice.sendText)
            voice.sendText(text);
        else
            AddChatPanel(host_.GetText("IDS_NOTCONNECTEDYET"));
        return;
    }
    if (!model.moderator) {
        AddChatPanel("You don't have permission to use command!");
        return;
    }
    const std::vector<std::string> words = SplitSpaces(text.substr(1));
    if (words.size() == 3 && words[0] == "kick") {
        int32_t number = 0;
        if (ParseInt32(words[2], number)) {
            host_.SendGame(
                protocol::Encode(protocol::game::KickRequest{.nick = words[1], .number = number}));
            AddChatPanel("Kicked : " + words[1] + "#" + std::to_string(number));
        } else {
            AddChatPanel("You can use /kick Nick IdNumber");
            AddChatPanel("IdNumber have to be numeric");
        }
        return;
    }
    AddChatPanel("You can use /kick Nick IdNumber");
}

void GamePanel::AddChatPanel(const std::string& message) {
    model.chat.Notice(message);
    DrawChat();
}

void GamePanel::DrawChat() {
    const auto& lines = model.chat.Lines();
    if (model.chat.Clears() != chatClears_) {
        chatLog->text.clear();
        chatDrawn_ = 0;
        chatClears_ = model.chat.Clears();
    }
    if (chatDrawn_ >= lines.size()) return;
    for (; chatDrawn_ < lines.size(); ++chatDrawn_)
        chatLog->text += "\n" + lines[chatDrawn_].Rich();
    chatScroll->LayoutRows();
    chatScroll->ScrollBy(chatScroll->ContentLength());
}

std::string GamePanel::NoParse(const std::string& text) {
    return match::ChatLog::Literal(text);
}

int GamePanel::SeatOfDisplayName(const std::string& displayName) const {
    return model.SeatOfDisplayName(displayName);
}

std::string GamePanel::ChatLine(const std::string& displayName, const std::string& text) const {
    return model.SaidBy(displayName, text).Rich();
}

void GamePanel::AddReceivedChat(const std::string& displayName, const std::string& text) {
    model.chat.Add(model.SaidBy(displayName, text));
    DrawChat();
}

// ---------------------------------------------------------------- pages

void GamePanel::LoadGifts() {
    GiftGroupView->DestroyChildren();
    Gifts.clear();
    for (size_t i = 0; i < tables_.Gifts.size(); ++i) {
        const economy::Gift& g = tables_.Gifts[i];
        auto& b = GiftGroupView->Add<GiftItemInGame>("gift" + std::to_string(i), *this);
        b.Build(g.texture, std::to_string(g.price), static_cast<int>(i));
        Gifts.push_back(&b);
    }
    host_.AttachClickSound(*GiftGroupView);
}

void GamePanel::LoadEmotes() {
    std::vector<EmoteSlot> slots =
        links.emoteSlots ? links.emoteSlots() : std::vector<EmoteSlot>(15);
    // The bar has the same number of slots every time: its buttons are kept
    // and built again, so a tap that prepares a room never pulls a button
    // from under another handler.
    if (Emotes.size() != slots.size()) {
        EmoteGroupView->DestroyChildren();
        Emotes.clear();
        for (size_t i = 0; i < slots.size(); ++i)
            Emotes.push_back(
                &EmoteGroupView->Add<EmoteItemInGame>("emote" + std::to_string(i), *this));
        host_.AttachClickSound(*EmoteGroupView);
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        EmoteItemInGame& b = *Emotes[i];
        const EmoteSlot& s = slots[i];
        const economy::Emote* e = s.pack >= 0 ? tables_.EmoteAt(s.pack, s.emote) : nullptr;
        if (e != nullptr)
            b.Build(e->EmoteImg, s.pack, s.emote);
        else
            b.Clear();
    }
}

void GamePanel::OpenGiftPage() {
    auto& tw = engine().tweens();
    if (GiftView->active()) {
        GiftView->SetActive(false);
        ChatView->SetActive(true);
        selectedGift = -1;
        Own(tw.Move(*barCoin, kCoinRest, 0.5));
        return;
    }
    ChatView->SetActive(false);
    EmoteView->SetActive(false);
    barCoin->SetActive(true);
    GiftView->SetActive(true);
    GiftView->scroll = 0;
    tw.KillTarget(*barCoin);
    barCoin->position = kCoinGiftStart;
    Own(tw.Move(*barCoin, kCoinGift, 0.5));
}

void GamePanel::OpenEmotePage() {
    if (EmoteView->active()) {
        EmoteView->SetActive(false);
        barCoin->SetActive(true);
        ChatView->SetActive(true);
        return;
    }
    ChatView->SetActive(false);
    GiftView->SetActive(false);
    // Emotes cost nothing, and the balance would sit over the grid's last row.
    barCoin->SetActive(false);
    EmoteView->SetActive(true);
    selectedGift = -1;
    EmoteView->scroll = 0;
}

void GamePanel::CloseBottomPage() {
    GiftView->SetActive(false);
    barCoin->SetActive(true);
    Own(engine().tweens().Move(*barCoin, kCoinRest, 0.5));
    EmoteView->SetActive(false);
    ChatView->SetActive(true);
    selectedGift = -1;
}

void GamePanel::SwitchToFullChat() {
    const float h = engine().platform().KeyboardHeight();
    if (h == lastChatFullHeight) return;
    lastChatFullHeight = h;
    BottomLeft->SetActive(false);
    BottomRight->SetActive(false);
    if (tweenChatOpacity) tweenChatOpacity->Kill();
    bottomFrameImage->size = {engine::kCanvasWidth, engine::kCanvasHeight - h};
    bottomFrameImage->position = {0, h};
    // The log takes the frame above the input, which takes the whole row:
    // the coin bar stays below, by the keyboard.
    const float logHeight = bottomFrameImage->size.y - kMiniInput.y - 2 * kInputRow - 20;
    chatScroll->size = {engine::kCanvasWidth - 26, logHeight};
    chatScroll->cellSize = {engine::kCanvasWidth - 36, logHeight};
    chatInput->size = {engine::kCanvasWidth - 26, kMiniInput.y};
    chatInput->position = {13 + chatInput->size.x / 2, kInputRow + kMiniInput.y / 2};
    chatScroll->LayoutRows();
    chatScroll->ScrollBy(chatScroll->ContentLength());
    // Opaque as the mini chat: a frame's alpha carries to the lines it holds,
    // and the log over the seats would let the table show through the text.
    tweenChatOpacity = Own(engine().tweens().Alpha(*bottomFrameImage, 1.0f, 0.25));
}

void GamePanel::SwitchToMiniChat() {
    BottomLeft->SetActive(true);
    BottomRight->SetActive(true);
    if (tweenChatOpacity) tweenChatOpacity->Kill();
    bottomFrameImage->size = {kMiniWidth, engine::kCanvasHeight + kMiniTop};
    bottomFrameImage->position = {0, 0};
    chatScroll->size = kMiniLog;
    chatScroll->cellSize = {kMiniLog.x - 10, kMiniLog.y};
    chatInput->size = kMiniInput;
    chatInput->position = {13 + kMiniInput.x / 2, kInputRow + kMiniInput.y / 2};
    chatScroll->LayoutRows();
    chatScroll->ScrollBy(chatScroll->ContentLength());
    // The next keyboard, even of the same height, lays the full chat out again.
    lastChatFullHeight = -1;
    tweenChatOpacity = Own(engine().tweens().Alpha(*bottomFrameImage, 1.0f, 0.25));
}

// ---------------------------------------------------------------- coins

int32_t GamePanel::ShownCoins() const {
    int32_t v = 0;
    const std::string& t = txtCoin->text;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

void GamePanel::SetCoins(int32_t coins) {
    if (tweenCoin) tweenCoin->Kill();
    txtCoin->text = std::to_string(coins);
}

void GamePanel::CountCoinsTo(int32_t coins) {
    if (tweenCoin) tweenCoin->Kill();
    tweenCoin = Own(engine()
                        .tweens()
                        .Value(ShownCoins(), coins, 0.5,
                               [this](double v) {
                                   txtCoin->text =
                                       std::to_string(static_cast<int64_t>(std::lround(v)));
                               })
                        ->SetEase(engine::Ease::Linear));
}
