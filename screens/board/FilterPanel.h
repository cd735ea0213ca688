#pragma once
// The board's filter panel: the four texts of a filter, or of a proposal, at
// the places where the board, its search form and its composer all show
// them, and the arrows beside them that open their choosers.

#include "shell/WidgetTable.h"

// In the order of the rows below.
enum PanelItem { GameItem, ProposerItem, TimeItem, SkillItem };
inline constexpr int kPanelItems = 4;

inline constexpr WidgetRow kPanelTextRows[kPanelItems] = {
    field("gamef", Rect(23, 168, 130, 13), PanelList::ShownFields),
    field("propf", Rect(23, 200, 130, 13), PanelList::ShownFields),
    field("timef", Rect(23, 232, 130, 13), PanelList::ShownFields),
    field("skillf", Rect(23, 264, 130, 13), PanelList::ShownFields),
};

inline constexpr WidgetRow kPanelArrowRows[kPanelItems] = {
    button("yright", Rect(159, 164, 23, 23), "yright"),
    button("yright", Rect(159, 196, 23, 23), "yright"),
    button("yright", Rect(159, 228, 23, 23), "yright"),
    button("yright", Rect(159, 260, 23, 23), "yright"),
};
