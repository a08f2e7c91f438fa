#pragma once

#include "game/hud/HUDElementBases.h"

// The log panel: the event log's list, oldest first, each entry with its
// time stamp; the newest is selected on opening and followed while it is,
// and another selected entry stays selected as the oldest go.
class qcHUDLog : public qiHUDList
{
    KM_DECLARE_CLASS(qcHUDLog);

public:
    qcHUDLog();

    unsigned Count() const override;
    unsigned Dropped() const override;
    // Without an event log the texts are left as given.
    void GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const override;
};
