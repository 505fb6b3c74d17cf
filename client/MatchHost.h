#pragma once
#include <memory>

#include "match/MatchHost.h"

class GameManager;

namespace match {

// The match host on a game manager. Cheap: every object the manager builds
// for the match makes its own.
std::unique_ptr<MatchHost> HostOn(GameManager& gm);

}  // namespace match
