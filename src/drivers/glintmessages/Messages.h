#pragma once

#include "engine/utils/Message.h"
#include "platform/d3d7/DirectDraw.h"

// Announcements of the graphics device about its DirectDraw and Direct3D
// objects. Pointers are borrowed: a receiver that keeps one adds a reference.
// Every message names the device as its sender, whoever makes it.
class kmGlint : public KmBase
{
    KM_DECLARE_MESSAGE(kmGlint);
    kmGlint();
    // The device's object id, 0 while there is none.
    static void SetSender(unsigned device_id);

private:
    static unsigned m_sender;
};

class kmAboutToDestroyD3D : public kmGlint
{
    KM_DECLARE_MESSAGE(kmAboutToDestroyD3D);
};

class kmAboutToDestroyDevice : public kmGlint
{
    KM_DECLARE_MESSAGE(kmAboutToDestroyDevice);
};

class kmJustCreatedD3D : public kmGlint
{
    KM_DECLARE_MESSAGE(kmJustCreatedD3D);
    kmJustCreatedD3D() = default;
    kmJustCreatedD3D(d3d7::DirectDraw* ddraw, d3d7::Surface* primary) : m_p_ddraw(ddraw), m_p_primary(primary) {}
    d3d7::DirectDraw* DirectDraw() const { return m_p_ddraw; }
    d3d7::Surface* PrimarySurface() const { return m_p_primary; }

private:
    d3d7::DirectDraw* m_p_ddraw = nullptr;
    d3d7::Surface* m_p_primary = nullptr;
};

class kmJustCreatedDevice : public kmGlint
{
    KM_DECLARE_MESSAGE(kmJustCreatedDevice);
};

class kmQueryDevice : public kmGlint
{
    KM_DECLARE_MESSAGE(kmQueryDevice);
    kmQueryDevice() = default;
    kmQueryDevice(d3d7::DirectDraw* ddraw, d3d7::Surface* primary, d3d7::Surface* back)
        : m_p_ddraw(ddraw), m_p_primary(primary), m_p_back(back)
    {}
    d3d7::DirectDraw* DirectDraw() const { return m_p_ddraw; }
    d3d7::Surface* PrimarySurface() const { return m_p_primary; }
    d3d7::Surface* BackBuffer() const { return m_p_back; }

private:
    d3d7::DirectDraw* m_p_ddraw = nullptr;
    d3d7::Surface* m_p_primary = nullptr;
    d3d7::Surface* m_p_back = nullptr;
};
