/*
 * Turns the tallies of several player counts into one SVG text and offers a way to put such text
 * on disk. PlotSvg sorts the runs, fixes two mappings from player count and rate to canvas
 * positions, and appends elements in paint order: background, grid, axes, then each camp's line,
 * dots and legend entry. SVG paints later elements over earlier ones, so the order of the appends
 * decides what stays visible.
 */
#include "sim/Plot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/AtomicFile.h"

namespace sim {

namespace {

constexpr double kWidth = 720;
constexpr double kHeight = 420;
constexpr double kLeft = 70;
constexpr double kRight = 190;  // room for the legend
constexpr double kTop = 40;
constexpr double kBottom = 60;

constexpr const char* kCampColours[kCamps] = {"#c0392b", "#2471a3", "#7d3c98"};

// One decimal is enough for canvas units; snprintf cuts anything longer than the buffer.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// `body` and `extra` go in unescaped, so they must already be valid XML. `extra` holds further
// attributes and has to begin with a space, as it follows the closing quote directly.
std::string Text(double x, double y, std::string_view anchor, std::string_view body,
                 std::string_view extra = "") {
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + std::string(anchor) +
           "\"" + std::string(extra) + ">" + std::string(body) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, std::string_view stroke) {
    return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
           Num(y2) + "\" stroke=\"" + std::string(stroke) + "\"/>\n";
}

}  // namespace

std::string PlotSvg(std::vector<std::pair<int, Tally>> runs) {
    // Sorting puts the extremes at front and back for the axis range, and lets each polyline run
    // from left to right.
    std::sort(runs.begin(), runs.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The plot area is 720 - 70 - 190 = 460 wide and 420 - 40 - 60 = 320 high.
    const double plotW = kWidth - kLeft - kRight;
    const double plotH = kHeight - kTop - kBottom;
    const int lo = runs.empty() ? rules::kMinPlayers : runs.front().first;
    const int hi = runs.empty() ? rules::kMaxSeats : runs.back().first;
    // One player count alone sits in the middle of the axis.
    auto x = [&](int players) {
        // With runs from 4 to 10, 7 players land at 70 + 460 * 3 / 6 = 300. The test for hi == lo
        // also avoids a division by zero.
        return hi == lo ? kLeft + plotW / 2 : kLeft + plotW * (players - lo) / (hi - lo);
    };
    // SVG's y grows downwards, hence 1 - rate: a rate of 0.25 lies at 40 + 320 * 0.75 = 280.
    auto y = [&](double rate) { return kTop + plotH * (1 - rate); };

    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        Num(kWidth) + "\" height=\"" + Num(kHeight) + "\" viewBox=\"0 0 " + Num(kWidth) + " " +
        Num(kHeight) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Num(kWidth) + "\" height=\"" + Num(kHeight) +
           "\" fill=\"#ffffff\"/>\n";
    svg += Text(kLeft + plotW / 2, kTop / 2 + 5, "middle", "Win rate of each camp by player count",
                " font-size=\"15\"");

    // Horizontal grid and the rate axis, every 10%.
    for (int p = 0; p <= 100; p += 10) {
        const double yy = y(p / 100.0);
        // The line at 0% is black because it doubles as the player axis.
        svg += Line(kLeft, yy, kLeft + plotW, yy, p == 0 ? "#000000" : "#e0e0e0");
        svg += Line(kLeft - 5, yy, kLeft, yy, "#000000");
        svg += Text(kLeft - 8, yy + 4, "end", std::to_string(p) + "%");
    }
    svg += Line(kLeft, kTop, kLeft, kTop + plotH, "#000000");
    for (const auto& [players, tally] : runs) {
        const double xx = x(players);
        svg += Line(xx, kTop + plotH, xx, kTop + plotH + 5, "#000000");
        svg += Text(xx, kTop + plotH + 20, "middle", std::to_string(players));
    }
    svg += Text(kLeft + plotW / 2, kHeight - 15, "middle", "players");
    // Rotated about its own anchor point (18, 200), so it turns in place and reads upwards.
    svg += Text(18, kTop + plotH / 2, "middle", "win rate",
                " transform=\"rotate(-90 18 " + Num(kTop + plotH / 2) + ")\"");

    for (int c = 0; c < kCamps; ++c) {
        std::string points;
        std::string dots;
        for (const auto& [players, tally] : runs) {
            // Unfinished matches count in the divisor, so the three rates can add up to less than
            // 1. A run without matches is drawn at 0.
            const double rate = tally.matches > 0 ? static_cast<double>(tally.wins[c]) /
                                                        static_cast<double>(tally.matches)
                                                  : 0.0;
            const std::string xy = Num(x(players)) + "," + Num(y(rate));
            points += (points.empty() ? "" : " ") + xy;
            dots += "<circle cx=\"" + Num(x(players)) + "\" cy=\"" + Num(y(rate)) +
                    "\" r=\"3\" fill=\"" + kCampColours[c] + "\"/>\n";
        }
        // The dots follow their line so that they are painted on top of it.
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(kCampColours[c]) +
               "\" stroke-width=\"2\" points=\"" + points + "\"/>\n" + dots;
        // Legend rows sit at 50, 72 and 94, in the free strip right of the plot; the text's extra
        // 4 lowers its baseline to centre it on the sample line.
        const double ly = kTop + 10 + 22.0 * c;
        const double lx = kWidth - kRight + 20;
        svg += "<line x1=\"" + Num(lx) + "\" y1=\"" + Num(ly) + "\" x2=\"" + Num(lx + 24) +
               "\" y2=\"" + Num(ly) + "\" stroke=\"" + kCampColours[c] +
               "\" stroke-width=\"2\"/>\n";
        svg += Text(lx + 30, ly + 4, "start", CampName(c));
    }
    svg += "</svg>\n";
    return svg;
}

// Mode 0644 lets the owner write the file and everybody else read it.
bool WriteAtomically(const std::string& path, std::string_view content, std::string& why) {
    return engine::WriteFileAtomically(path, content, 0644, why);
}

}  // namespace sim
