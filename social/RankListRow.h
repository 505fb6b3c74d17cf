#pragma once
#include <cstdint>
#include <string>

#include "engine/ui/Widgets.h"

// One row of the leaderboard: place, name and points.
class RankListRow : public ui::Image {
  public:
    explicit RankListRow(std::string name);
    void Build(std::int32_t num, std::int32_t point, const std::string& name);

    ui::Text* txtNum = nullptr;
    ui::Text* txtName = nullptr;
    ui::Text* txtPoint = nullptr;
};
