#pragma once
#include <functional>

class QComboBox;

// Calls onChosen(index) when the user chooses an entry of an editable list:
// from its popup, or with the arrow keys or the wheel. An editable QComboBox
// also reports "activated" when its field merely loses focus (or takes Enter)
// holding a text that matches an entry; typing is not choosing, so those are
// left out. The list then inserts nothing either.
void OnEntryChosen(QComboBox& list, std::function<void(int)> onChosen);
