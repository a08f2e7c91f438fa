/*
 * Supplies the class definition for the abstract KiTextureImage, derived from KiResource.
 */
#include "engine/render/TextureImage.h"

KM_DEFINE_ABSTRACT_CLASS(KiTextureImage, KiResource);
