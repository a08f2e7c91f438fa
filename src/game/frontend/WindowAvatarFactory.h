#pragma once

#include "engine/gui/WindowAvatar.h"

// The game's window-avatar factory: static windows (and windows derived from
// them) get the customisable avatar; every other window the engine's own.
class qcWindowAvatarFactory : public KiWindowAvatarFactory
{
    KM_DECLARE_CLASS(qcWindowAvatarFactory);

public:
    KcWindowAvatar* CreateAvatar(KcWindow* window, const KcString& style) override;

private:
    KcWindowAvatarFactory m_engine_factory;
};
