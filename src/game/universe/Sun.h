#pragma once

#include "engine/utils/Colour.h"
#include "game/universe/Geography.h"

class KcLensFlareNode;
class qcSunAvatar;

// A sun of a star system: a body drawn through its sun avatar, seen as two
// lens flares that fade with distance, and hotter than a planet.
class qcSun : public qcGeography
{
    KM_DECLARE_CLASS(qcSun);

public:
    enum eClass : unsigned
    {
        C_Default = 6,
        C_Count = 16
    };

    qcSun();
    // The copy draws nothing until it makes avatars of its own.
    qcSun(const qcSun& other);
    qcSun& operator=(const qcSun&) = delete;
    ~qcSun() override;

    void Think(float dt) override;
    void CreateAvatar() override;
    void DestroyAvatar() override;
    void UpdateAvatar() override;

    eClass Class() const { return m_class; }
    void SetClass(eClass sun_class) { m_class = sun_class; }
    qcSunAvatar* SunAvatar() const { return m_p_sun_avatar; }

    // Between the class's two colours; a class past the table takes the last.
    static KcColour PickColour(eClass sun_class);

    // The flares at a distance of d sun radii.
    static float FlareIntensity(float d);
    static float HaloAlpha(float d);
    static float HaloIntensity(float d);

    static const KcColour m_colours[C_Count][2];
    static constexpr float heat_scale = 10.0f;

private:
    void PlaceFlare(KcLensFlareNode& flare, const KcGenericVector<float>& v) const;
    float DistanceInRadii(const KcGenericVector<float>& v) const;

    eClass m_class = C_Default;
    qcSunAvatar* m_p_sun_avatar = nullptr;
};
