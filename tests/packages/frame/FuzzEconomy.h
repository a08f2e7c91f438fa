#pragma once

#include <vector>

#include "engine/gui/WindowManager.h"
#include "engine/utils/Random.h"

class KiScriptObject;

// The player's economy for the native fuzz: the inventory with cargo types,
// a category, a superset and open trades, the e-mail store with mail in both
// lists, the loadout, a faction, and the list boxes, splitter and text window
// of the base screens. Its handles and its script lists of several sizes
// join the fuzz's cells; it takes everything back down when it goes.
class cFuzzEconomy
{
public:
    cFuzzEconomy();
    ~cFuzzEconomy();
    cFuzzEconomy(const cFuzzEconomy&) = delete;
    cFuzzEconomy& operator=(const cFuzzEconomy&) = delete;

    unsigned Handle(KcRandom& random) const;
    // New lists of 0, 1, 40 and 600 ids, for the fuzz to own.
    std::vector<KiScriptObject*> MakeLists() const;

private:
    KcWindowManager m_manager{nullptr, "", KcColour(1.0f, 1.0f, 1.0f)};
    std::vector<unsigned> m_handles;
    std::vector<unsigned> m_windows;
};
