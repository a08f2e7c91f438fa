#pragma once

#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/String.h"

// An effect's own texture under "texture:/images/sfx/", mipmapped; null for
// an empty name or without a graphics device (a dedicated server).
inline KiTextureImage* QSfxTexture(const KcString& name)
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (name.IsEmpty() || !device) {
        return nullptr;
    }
    return device->CreateTextureImage(KcString("texture:/images/sfx/") + name, KcString(), KcGraphicsEngine::TT_Colour,
                                      KcGraphicsEngine::TQ_High, true);
}
