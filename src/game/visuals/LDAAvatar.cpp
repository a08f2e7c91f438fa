#include "game/visuals/LDAAvatar.h"

KM_DEFINE_CLASS(qcLDAAvatar, KiSceneNode);
