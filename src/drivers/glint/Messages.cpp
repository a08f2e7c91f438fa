#include "drivers/glint/Messages.h"

#include "drivers/glint/GraphicsDeviceD3D.h"

KM_DEFINE_MESSAGE(kmGlint, "KmBase", 0x650001);
KM_DEFINE_MESSAGE(kmAboutToDestroyD3D, "kmGlint", 0x650002);
KM_DEFINE_MESSAGE(kmAboutToDestroyDevice, "kmGlint", 0x650003);
KM_DEFINE_MESSAGE(kmJustCreatedD3D, "kmGlint", 0x650004);
KM_DEFINE_MESSAGE(kmJustCreatedDevice, "kmGlint", 0x650005);
KM_DEFINE_MESSAGE(kmQueryDevice, "kmGlint", 0x650006);

// Every message of the library names the device as its sender.
kmGlint::kmGlint() : KmBase(g_p_gd ? g_p_gd->ID() : 0) {}
