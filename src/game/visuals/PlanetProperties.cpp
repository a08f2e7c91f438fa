/*
 * Loads the looks that planets, moons and suns share. The constructor reads numbers, colours and
 * URL lists from the settings template through the property table. LoadTextures then turns each
 * URL list into a list of models, images or texture bindings of the same length and order. The
 * order matters, since LoadTextures works from the lists just read. The getters defined here
 * choose an entry by sun class or index and hand out a plain pointer, while the KcPtr members keep
 * the reference.
 */
#include "game/visuals/PlanetProperties.h"

#include "engine/app/System.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/world/ObjectTemplate.h"

template<>
qcPlanetProperties* qcSingleton<qcPlanetProperties>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcPlanetProperties, KcObject);

// Ties the settings' names to the members. Only URLs and plain values are listed; the pictures and
// models made from them are not, so reading properties alone loads none of them.
KM_BEGIN_PROPERTIES(qcPlanetProperties)
KM_RW_PROPERTY(qcPlanetProperties, m_atmosphere_height, "atmosphere_height", KtFloat),
    KM_RW_PROPERTY(qcPlanetProperties, m_rocky_urls, "rocky_planet_textures", KtStringArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_gassy_urls, "gassy_planet_textures", KtStringArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_detail_urls, "detail_planet_textures", KtStringArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_atmosphere_urls, "atmosphere_planet_textures", KtStringArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_model_urls, "planet_models", KtStringArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_detail_switch, "detail_switch", KtFloatArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_colours, "colours", KtColourArray),
    KM_RW_PROPERTY(qcPlanetProperties, m_max_rings, "max_rings", KtInt),
    KM_RW_PROPERTY(qcPlanetProperties, m_rings_prob, "rings_prob", KtFloat),
    KM_RW_PROPERTY(qcPlanetProperties, m_atmosphere_threshold, "atmosphere_threshold", KtFloat),
    KM_END_PROPERTIES(qcPlanetProperties, KcObject);

namespace
{
using E = KcGraphicsEngine;

// A planet surface sheet: the URL is its own alpha map.
KiTextureImage* MakeSurfaceTexture(KiGraphicsDevice& device, const KcString& url)
{
    KiTextureImage* image = device.CreateTextureImage(url, url, E::TT_ColourAlpha, E::TQ_Normal, true);
    KnSystem::ProgressTick();
    return image;
}

void MakeSurfaceTextures(KiGraphicsDevice& device, const KcArray<KcString>& urls,
                         qcPlanetProperties::tTextures& textures)
{
    // Sized to the URL list, so index i means the same sheet in both.
    textures.SetSize(urls.Count());
    for (unsigned i = 0; i < urls.Count(); ++i) {
        textures[i] = MakeSurfaceTexture(device, urls[i]);
    }
}

void MakeSurfaceBindings(KiGraphicsDevice& device, const KcArray<KcString>& urls,
                         qcPlanetProperties::tBindings& bindings)
{
    bindings.SetSize(urls.Count());
    for (unsigned i = 0; i < urls.Count(); ++i) {
        bindings[i].SetImage(MakeSurfaceTexture(device, urls[i]));
    }
}

template<class T>
T* Entry(const KcArray<KcPtr<T>>& entries, unsigned i)
{
    // The index is unsigned, so a negative number passed in becomes a huge one and gives null. The
    // check also matters when no textures were made: NumRock and NumGas count URLs and can be
    // above 0 while these lists are empty.
    return i < entries.Count() ? entries[i].Get() : nullptr;
}
}  // namespace

qcPlanetProperties::qcPlanetProperties()
{
    KcINIFile ini;
    bool found = false;
    // Without the template the members keep their defaults: zero numbers, empty lists and null
    // pictures.
    if (!KLoadObjectTemplate(settings_url, ini, found)) {
        return;
    }
    ReadProperties(ini, "Planets");
    LoadTextures();
}

// A copy takes the pictures already made and the colours already scaled, as it does not run
// LoadTextures again.
qcPlanetProperties::qcPlanetProperties(const qcPlanetProperties& other) = default;
qcPlanetProperties& qcPlanetProperties::operator=(const qcPlanetProperties& other) = default;
qcPlanetProperties::~qcPlanetProperties() = default;

void qcPlanetProperties::LoadTextures()
{
    m_models.SetSize(m_model_urls.Count());
    for (unsigned i = 0; i < m_model_urls.Count(); ++i) {
        m_models[i] = KcResourceManager::Instance().Load(m_model_urls[i]);
        KnSystem::ProgressTick();
    }
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return;
    }
    m_sun_halo = device->CreateTextureImage(sun_halo_url, KcString(), E::TT_Colour, E::TQ_High, false);
    m_red_sun =
        device->CreateTextureImage("texture:/images/planets/sun_red", KcString(), E::TT_Colour, E::TQ_High, true);
    m_yellow_sun =
        device->CreateTextureImage("texture:/images/planets/sun_yellow", KcString(), E::TT_Colour, E::TQ_High, true);
    m_blue_sun =
        device->CreateTextureImage("texture:/images/planets/sun_blue", KcString(), E::TT_Colour, E::TQ_High, true);
    m_planet_halo = device->CreateTextureImage(planet_halo_url, KcString(), E::TT_Colour, E::TQ_High, false);
    m_ring = device->CreateTextureImage(ring_url, ring_url, E::TT_ColourAlpha, E::TQ_High, true);
    MakeSurfaceTextures(*device, m_rocky_urls, m_rocky);
    MakeSurfaceTextures(*device, m_gassy_urls, m_gassy);
    MakeSurfaceBindings(*device, m_atmosphere_urls, m_atmosphere);
    MakeSurfaceBindings(*device, m_detail_urls, m_detail);
    // Scaled in place from bytes to fractions, so 51 becomes 0.2 and 255 becomes 1. A second run
    // on the same colours would shrink them again.
    for (KcColour& colour : m_colours) {
        colour *= 1.0f / 255.0f;
    }
}

KiTextureImage* qcPlanetProperties::SunTexture(int sun_class) const
{
    // There is no lower bound, so class 0 or a negative one is blue as well; 5 gives yellow and 7
    // red. The result is null while the pictures are not made.
    if (sun_class <= 2) {
        return m_blue_sun.Get();
    }
    return sun_class >= 7 ? m_red_sun.Get() : m_yellow_sun.Get();
}

KiResource* qcPlanetProperties::Model(unsigned level) const
{
    return Entry(m_models, level);
}

KiTextureImage* qcPlanetProperties::RockyTexture(unsigned i) const
{
    return Entry(m_rocky, i);
}

KiTextureImage* qcPlanetProperties::GassyTexture(unsigned i) const
{
    return Entry(m_gassy, i);
}
