#pragma once

#include "engine/utils/Colour.h"
#include "game/universe/Geography.h"

// A cloud of a star system that fogs the view of a camera inside it,
// thickest in its inner three quarters.
class qcNebula : public qcGeography
{
    KM_DECLARE_CLASS(qcNebula);
    KM_DECLARE_PROPERTIES()

public:
    qcNebula();
    // Keeps the cloud's look; the copy is seen by sensors.
    qcNebula(const qcNebula& other);
    qcNebula& operator=(const qcNebula&) = delete;

    KcObject* Clone() const override { return new qcNebula(*this); }
    void Think(float dt) override;
    // A camera inside leaves the cloud with it.
    void Destroy() override;

    // How thick the cloud is at the offset from its centre: 1 within three
    // quarters of the radius, thinning to 0 at the radius.
    float Opacity(const KcGenericVector<float>& offset) const;

    float Depth() const { return m_depth; }
    const KcColour& Colour() const { return m_colour; }
    const KcString& TextureURL() const { return m_texture_url; }
    bool IsInside() const { return m_inside; }

private:
    float m_depth = 30000;
    KcColour m_colour{172 / 255.0f, 71 / 255.0f, 21 / 255.0f};
    KcString m_texture_url{"texture:/images/sfx/cloud"};
    bool m_inside = false;
};
