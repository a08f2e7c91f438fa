#pragma once

#include "engine/app/Game.h"

// A ready-made game that opens on the scene demo screen.
class KcDemoApp : public KcGame
{
    KM_DECLARE_CLASS(KcDemoApp);

public:
    KcObject* Clone() const override { return new KcDemoApp(); }

    bool Initialise(void* window) override;
    void Terminate() override;
};
