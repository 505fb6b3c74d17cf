#pragma once

namespace engine {
class Engine;
}
namespace services {
class LanguageManager;
}
namespace economy {
class ContentTables;
}
class Navigator;
class ServerLink;
class Account;
class Sounds;
struct LobbyViews;
struct ClientOptions;

// The parts of the client a lobby screen may reach: the client builds one
// and hands it to each screen it registers, so a screen sees these and
// nothing of the client that built them. Every part outlives the screens.
// What only the client can do (start a match, leave for local play, quit,
// reconnect) is not here: such a screen offers a callback the client sets
// when it registers the screen.
struct LobbyContext {
    engine::Engine& engine;
    services::LanguageManager& language;
    Navigator& navigator;
    ServerLink& link;
    Account& account;
    Sounds& sounds;
    const economy::ContentTables& tables;
    // What the lobby told the screens that later parts of the client build.
    LobbyViews& views;
    const ClientOptions& options;
};
