#pragma once

// The camps' win rates by player count as a plain SVG chart.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/Sim.h"

namespace sim {

// One line per camp over the player counts given (in any order), with axes,
// ticks, labels and a legend.
std::string PlotSvg(std::vector<std::pair<int, Tally>> runs);

// Writes `content` beside `path` and renames it over `path`, so a reader sees
// the old file or the whole new one. False with the reason on failure.
bool WriteAtomically(const std::string& path, std::string_view content, std::string& why);

}  // namespace sim
