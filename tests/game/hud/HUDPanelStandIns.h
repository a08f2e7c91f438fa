#pragma once

#include "HUDTesting.h"

// Test panels under the names of the HUD's panel classes, so the menu trees
// and the panel keys find them; they take input as an empty list panel does.
// Each goes when its real panel is built.
class qcHUDStandInPanel : public qcTestHUDPanel
{
    KM_DECLARE_ABSTRACT_CLASS(qcHUDStandInPanel);

public:
    explicit qcHUDStandInPanel(const char* name) { SetName(name); }
    void Input(unsigned command) override;
};

#define HUD_STAND_IN_PANEL(cls, name)                                                                                  \
    class cls : public qcHUDStandInPanel                                                                               \
    {                                                                                                                  \
        KM_DECLARE_CLASS(cls);                                                                                         \
                                                                                                                       \
    public:                                                                                                            \
        cls() : qcHUDStandInPanel(name) {}                                                                             \
    };

#undef HUD_STAND_IN_PANEL
