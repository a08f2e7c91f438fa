#pragma once

#include "engine/resources/Resource.h"

// A texture resource made by the graphics device ("texture" requests). Its
// holders count references; the resource manager purges it once none is
// left, so a holder never deletes it.
class KiTextureImage : public KiResource
{
    KM_DECLARE_ABSTRACT_CLASS(KiTextureImage);

protected:
    KiTextureImage() = default;
};
