#include "social/RankListRow.h"

#include "ui/Theme.h"

RankListRow::RankListRow(std::string name) : ui::Image(std::move(name)) {
    size = {980, 120};
    color = ui::theme().color.rowBackground;
    auto text = [this](const char* n, float x, float w, ui::HAlign align) -> ui::Text& {
        auto& t = Add<ui::Text>(n, "", ui::theme().font.row);
        t.size = {w, 100};
        t.position = {x, 0};
        t.halign = align;
        t.wrap = false;
        return t;
    };
    txtNum = &text("txtNum", -420, 110, ui::HAlign::Center);
    txtName = &text("txtName", -20, 620, ui::HAlign::Left);
    txtPoint = &text("txtPoint", 380, 200, ui::HAlign::Right);
}

void RankListRow::Build(std::int32_t num, std::int32_t point, const std::string& name) {
    txtNum->text = std::to_string(num);
    // A place nobody holds yet comes as an empty nick: it stays an empty
    // place, not a player called "#0000" with no points.
    const bool empty = name.empty();
    txtPoint->text = empty ? "" : std::to_string(point);
    txtName->text = empty ? "-" : name;
}
