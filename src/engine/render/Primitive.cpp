/*
 * Defines the class data of KiPrimitive, an abstract child of KcObject.
 */
#include "engine/render/Primitive.h"

KM_DEFINE_ABSTRACT_CLASS(KiPrimitive, KcObject);
