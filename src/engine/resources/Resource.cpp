/*
 * Defines the abstract class whose ID CreateResource requires registered classes to derive from.
 */
#include "engine/resources/Resource.h"

KM_DEFINE_ABSTRACT_CLASS(KiResource, KcObject);
