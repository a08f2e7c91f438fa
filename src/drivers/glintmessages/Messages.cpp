/*
 * Registers the device's announcement messages and holds the sender id they share; a message takes
 * it when constructed, so SetSender affects only later ones.
 */
#include "drivers/glintmessages/Messages.h"

KM_DEFINE_MESSAGE(kmGlint, "KmBase", 0x650001);
KM_DEFINE_MESSAGE(kmAboutToDestroyD3D, "kmGlint", 0x650002);
KM_DEFINE_MESSAGE(kmAboutToDestroyDevice, "kmGlint", 0x650003);
KM_DEFINE_MESSAGE(kmJustCreatedD3D, "kmGlint", 0x650004);
KM_DEFINE_MESSAGE(kmJustCreatedDevice, "kmGlint", 0x650005);
KM_DEFINE_MESSAGE(kmQueryDevice, "kmGlint", 0x650006);

unsigned kmGlint::m_sender = 0;

kmGlint::kmGlint() : KmBase(m_sender) {}

void kmGlint::SetSender(unsigned device_id)
{
    m_sender = device_id;
}
