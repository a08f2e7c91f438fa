#pragma once

#include "engine/utils/Object.h"

// Immediate-mode vertices kept on the device by the engine's Capture: only
// handed back to the device to draw, and deleted by its owner.
class KiPrimitive : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiPrimitive);

protected:
    KiPrimitive() = default;
};
