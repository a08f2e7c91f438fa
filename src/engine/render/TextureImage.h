#pragma once

#include "engine/resources/Resource.h"

// A texture resource made by the graphics device ("texture" requests). Its
// holders count references; the resource manager purges it once none is
// left, so a holder never deletes it. A device reloads its images itself
// when it loses them.
class KiTextureImage : public KiResource
{
    KM_DECLARE_ABSTRACT_CLASS(KiTextureImage);

public:
    // Error codes a texture records.
    enum eError : unsigned
    {
        // A picture wider or higher than the device's largest texture: it is
        // not decoded, and the texture shows the default picture.
        E_TooLarge = 0x90009
    };

    // Size of the loaded image in texels.
    virtual unsigned Width() const = 0;
    virtual unsigned Height() const = 0;
    // The device's texel offset over width and height: added by callers
    // that map pixels exactly to texels.
    virtual const float* TexelOffset() const = 0;

protected:
    KiTextureImage() = default;
};
