#pragma once
#include "devserver/Store.h"

namespace devserver {

// Whether a finished match moves quest `q` on, as its text words the task
// ("IDS_QUEST" and its type): 0 play as the role, 1 win as it, 2 survive as
// it, 4 win on its side, 5 play a ranked match as it. A power used (3) is
// not counted by a match's end, nor is a type the texts do not know.
bool QuestCounts(const Quest& q, int role, bool won, bool survived, bool ranked);

}  // namespace devserver
