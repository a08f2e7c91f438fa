#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Object.h"
#include "engine/utils/ReferenceTracker.h"
#include "game/core/Singleton.h"

class KiResource;
class KiTextureImage;

// The looks all planets, moons and suns share, read once from "ini:/planets"
// while a flight world is loaded. Without a graphics device (a dedicated
// server, the map tool) the models load, no texture is made and the colours
// stay as written, 0 to 255.
class qcPlanetProperties : public KcObject, public qcSingleton<qcPlanetProperties>
{
    KM_DECLARE_CLASS(qcPlanetProperties);
    KM_DECLARE_PROPERTIES();

public:
    using qcSingleton::Create;
    using tTextures = KcArray<KcPtr<KiTextureImage>>;
    using tBindings = KcArray<KcGraphicsEngine::sTexture>;

    static constexpr const char* settings_url = "ini:/planets";
    static constexpr const char* ring_url = "texture:/images/planets/ring";
    static constexpr const char* planet_halo_url = "texture:/images/planets/planethalo";
    static constexpr const char* sun_halo_url = "texture:/images/planets/sun_halo";

    qcPlanetProperties();
    qcPlanetProperties(const qcPlanetProperties& other);
    qcPlanetProperties& operator=(const qcPlanetProperties& other);
    ~qcPlanetProperties() override;

    unsigned NumRock() const { return m_rocky_urls.Count(); }
    unsigned NumGas() const { return m_gassy_urls.Count(); }
    unsigned NumAtmosphere() const { return m_atmosphere_urls.Count(); }

    // Blue at class 2 and below, red at 7 and above, yellow between.
    KiTextureImage* SunTexture(int sun_class) const;
    KiTextureImage* SunHalo() const { return m_sun_halo.Get(); }
    KiTextureImage* PlanetHalo() const { return m_planet_halo.Get(); }
    KiTextureImage* Ring() const { return m_ring.Get(); }
    // Null for an index beyond the list or an entry that did not load.
    KiResource* Model(unsigned level) const;
    KiTextureImage* RockyTexture(unsigned i) const;
    KiTextureImage* GassyTexture(unsigned i) const;
    const tTextures& RockyTextures() const { return m_rocky; }
    const tTextures& GassyTextures() const { return m_gassy; }
    const tBindings& DetailTextures() const { return m_detail; }
    const tBindings& AtmosphereTextures() const { return m_atmosphere; }
    const KcArray<KcPtr<KiResource>>& Models() const { return m_models; }

    float AtmosphereHeight() const { return m_atmosphere_height; }
    const KcArray<float>& DetailSwitch() const { return m_detail_switch; }
    const KcArray<KcColour>& Colours() const { return m_colours; }
    int MaxRings() const { return m_max_rings; }
    float RingsProbability() const { return m_rings_prob; }
    float AtmosphereThreshold() const { return m_atmosphere_threshold; }

private:
    void LoadTextures();

    KcPtr<KiTextureImage> m_sun_halo;
    KcPtr<KiTextureImage> m_yellow_sun;
    KcPtr<KiTextureImage> m_red_sun;
    KcPtr<KiTextureImage> m_blue_sun;
    KcArray<KcPtr<KiResource>> m_models;
    tTextures m_rocky;
    tTextures m_gassy;
    tBindings m_detail;
    tBindings m_atmosphere;
    KcPtr<KiTextureImage> m_planet_halo;
    KcPtr<KiTextureImage> m_ring;
    float m_atmosphere_height = 0;
    KcArray<float> m_detail_switch;
    KcArray<KcColour> m_colours;
    int m_max_rings = 0;
    float m_rings_prob = 0;
    float m_atmosphere_threshold = 0;
    KcArray<KcString> m_rocky_urls;
    KcArray<KcString> m_gassy_urls;
    KcArray<KcString> m_detail_urls;
    KcArray<KcString> m_atmosphere_urls;
    KcArray<KcString> m_model_urls;
};

template<>
qcPlanetProperties* qcSingleton<qcPlanetProperties>::m_p_instance;
