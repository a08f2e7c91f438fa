#pragma once

#include "game/hud/HUDElementBases.h"

// Developer-mode notes: the mission tracker's string and whether the
// player's ship is indestructible.
class qcHUDDebug : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcHUDDebug);

public:
    qcHUDDebug();

    void Render() override;

private:
    static constexpr unsigned text_count = 3;
    KcString m_texts[text_count];
};
