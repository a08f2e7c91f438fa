/*
 * Holds what HUD elements share: sprite, font, texture, text and sound tables, and helpers that
 * turn contacts, distances and health into texts, icons and colours. LoadStatics fills the static
 * members from the constant tables after ReleaseStatics has emptied them, and the accessors then
 * read them by number, falling back to entry 0 for a number out of range. Fonts are held by
 * reference count and sounds are owned outright, so each load needs a release in the end. Table
 * positions are the numbers that callers use, which makes the order of the rows part of the
 * interface.
 */
#include "game/hud/HUDElement.h"

#include "engine/app/SoundDevice.h"
#include "engine/gui/Font.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "game/core/Sim.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/Factions.h"
#include "game/universe/Planet.h"
#include "game/universe/Station.h"

#include <cmath>

namespace
{
typedef KcGraphicsEngine E;

constexpr float atlas_size = 256.0f;

// An atlas cell: top left, size and hot spot in texels, and the texture.
constexpr qiHUDElement::sSprite Cell(float x, float y, float width, float height, float hot_x, float hot_y,
                                     int texture = 0)
{
    // Texel positions become fractions of the atlas, while size and hot spot stay in texels. A
    // cell at x = 64 and 32 wide spans u from 0.25 to 0.375. The division by 256 holds for each
    // sheet, whatever its texture number.
    return {width,
            height,
            hot_x,
            hot_y,
            x / atlas_size,
            y / atlas_size,
            (x + width) / atlas_size,
            (y + height) / atlas_size,
            texture};
}

// A 32 x 32 icon with its hot spot in the middle.
constexpr qiHUDElement::sSprite Icon(float x, float y)
{
    return Cell(x, y, 32, 32, 16, 16);
}

// A 16 x 16 marker with its hot spot in the middle.
constexpr qiHUDElement::sSprite Marker(float x, float y)
{
    return Cell(x, y, 16, 16, 8, 8);
}

// Stands at position 0 of the sprite table, so it is also what Sprite returns for a number out of
// range: a picture of no size.
constexpr qiHUDElement::sSprite none{0, 0, 0, 0, 0, 0, 0, 0, 0};
// The position of the reticle sheet in texture_sources; moving that row means changing this
// number.
constexpr int reticle = 2;

// A sprite's number is its position here, and the numbers at the row ends count along. Inserting a
// row shifts all later sprites, including those named by planet_icons, type_icons and the station
// and asteroid constants below.
const qiHUDElement::sSprite sprites[qiHUDElement::sprite_count] = {
    none,
    Cell(0, 0, 16, 16, 16, 16),
    Cell(17, 0, 16, 16, 16, 16),
    Cell(51, 0, 16, 16, 7.5f, 7.5f),
    Cell(43, 17, 8, 8, 8, 8),
    Cell(52, 17, 8, 8, 4, 4),
    Cell(171, 0, 16, 16, 8, 8),
    Cell(0, 17, 4, 8, 0, 4),
    Cell(5, 17, 4, 8, 0, 4),
    Cell(93, 0, 8, 16, 0, 8),
    Cell(102, 0, 8, 16, 0, 8),  // 10
    Cell(124, 0, 9, 18, 0, 9),
    Cell(134, 0, 9, 18, 0, 9),
    Cell(231, 125, 16, 32, 0, 16),
    Cell(231, 92, 10, 32, 0, 16),
    Cell(102, 17, 8, 6, 0, 3),
    Cell(144, 0, 9, 11, 0, 9),
    Cell(242, 92, 10, 20, 0, 0),
    Cell(231, 92, 10, 16, 0, 16),
    Cell(34, 0, 16, 16, 13, 8),
    Cell(68, 0, 11, 11, 5.5f, 5.5f),  // 20
    Icon(0, 26),
    Icon(33, 26),
    Icon(99, 26),
    Icon(66, 26),
    Icon(132, 26),
    Icon(132, 92),
    Icon(66, 125),
    Icon(99, 125),
    Icon(132, 125),
    Icon(165, 125),  // 30
    Icon(165, 26),
    Icon(198, 26),
    Icon(198, 92),
    Icon(33, 92),
    Icon(66, 92),
    Icon(198, 125),
    Icon(198, 158),
    Cell(10, 17, 7, 8, 3, 1),
    Cell(18, 17, 7, 8, 3, 7),
    Cell(231, 26, 16, 32, 16, 16),  // 40
    Cell(248, 26, 4, 32, 0, 16),
    Cell(231, 59, 16, 32, 15, 16),
    Cell(248, 59, 4, 32, 0, 16),
    Icon(33, 59),
    Icon(66, 59),
    Icon(99, 59),
    Icon(99, 92),
    Icon(0, 59),
    Icon(0, 92),
    Icon(132, 59),  // 50
    Icon(165, 92),
    Icon(165, 59),
    Icon(198, 59),
    Icon(33, 125),
    Icon(0, 125),
    Icon(0, 158),
    Icon(33, 158),
    Icon(99, 158),
    Icon(66, 158),
    Icon(132, 158),  // 60
    Icon(165, 158),
    Icon(0, 191),
    Icon(33, 191),
    Icon(198, 191),
    Icon(66, 191),
    Icon(99, 191),
    Icon(132, 191),
    Icon(165, 191),
    Icon(0, 224),
    Icon(66, 224),  // 70
    Marker(231, 158),
    Marker(231, 175),
    Marker(231, 192),
    Marker(231, 209),
    Marker(231, 226),
    Cell(111, 0, 9, 18, 9, 9),
    Cell(121, 0, 2, 18, 0, 9),
    Icon(99, 224),
    Icon(33, 224),
    Cell(188, 0, 16, 16, 15, 15),  // 80
    Cell(205, 0, 16, 16, 0, 15),
    Cell(239, 0, 16, 16, 15, 0),
    Cell(222, 0, 16, 16, 0, 0),
    Cell(32, 17, 5, 5, 2, 2),
    Cell(26, 17, 5, 5, 2, 2),
    Cell(0, 0, 170, 170, 84, 84, reticle),
    Cell(85, 0, 85, 85, 0, 85, reticle),
    Cell(186, 0, 70, 70, 70, 0, reticle),
    Cell(0, 186, 70, 70, 0, 70, reticle),
    Cell(186, 80, 70, 70, 70, 0, reticle),  // 90
    Cell(171, 171, 85, 85, 85, 85, reticle),
    Cell(75, 171, 85, 85, 85, 85, reticle),
};

const qiHUDElement::sSegmentStyle segment_styles[qiHUDElement::segment_style_count] = {
    {8, 7, 2, 4, 2}, {10, 9, 4, 8, 4}, {12, 11, 5, 10, 5}, {14, 13, 6, 22, 6}};

// Dim, normal, bright (bright is drawn twice over itself).
const float level_alpha[qiHUDElement::level_count] = {0.6f, 1.0f, 0.75f};

struct sFontSource
{
    const char* m_request;
    int m_adjustment;
};
// The adjustment is used twice in LoadStatics: it is added to the cell width and set as the font's
// extra kern, so that measured and drawn text advance alike.
const sFontSource font_sources[qiHUDElement::font_count] = {
    {"font:/fonts/ocrb_8pt", 1}, {"font:/fonts/ocrb_10pt", -6}, {"font:/fonts/ocrb_18pt", -5}};

struct sTextureSource
{
    const char* m_request;
    E::eTextureAddress m_address_u;
    E::eTextureAddress m_address_v;
    E::eTextureFilter m_filter;
    E::eTextureType m_type;
};
// The sprite pictures are coverage: their brightness is their alpha too, so
// what they do not cover leaves the view behind them alone.
const sTextureSource texture_sources[qiHUDElement::texture_count] = {
    {"texture:/images/hud/sprites", E::TA_Clamp, E::TA_Clamp, E::TF_None, E::TT_ColourAlpha},
    {"texture:/images/hud/lcd", E::TA_Tile, E::TA_Tile, E::TF_None, E::TT_Colour},
    {"texture:/images/hud/reticle", E::TA_Clamp, E::TA_Clamp, E::TF_Linear, E::TT_ColourAlpha},
    {"texture:/images/hud/tri", E::TA_Clamp, E::TA_Clamp, E::TF_Linear, E::TT_ColourAlpha}};

// Indexed by the sim's type number, in the same order as long_type_keys. The tables differ at
// position 30, where this one says unknown and the long one alien, so the short label does not
// give that type away.
const char* const short_type_keys[qiHUDElement::type_count] = {"hud_type_unknown",
                                                               "hud_type_star",
                                                               "hud_type_planet",
                                                               "hud_type_nebula",
                                                               "hud_type_waypoint",
                                                               "hud_type_lpoint",
                                                               "hud_type_probe",
                                                               "hud_type_weapon",
                                                               "hud_type_missile",
                                                               "hud_type_mine",
                                                               "hud_type_dolly",
                                                               "hud_type_asteroid",
                                                               "hud_type_cargo_pod",
                                                               "hud_type_gunstar",
                                                               "hud_type_station",
                                                               "hud_type_sporeship",
                                                               "hud_type_drone",
                                                               "hud_type_grapnel",
                                                               "hud_type_command_section",
                                                               "hud_type_utility",
                                                               "hud_type_passenger",
                                                               "hud_type_fighter",
                                                               "hud_type_tug",
                                                               "hud_type_warden",
                                                               "hud_type_interceptor",
                                                               "hud_type_corvette",
                                                               "hud_type_freighter",
                                                               "hud_type_destroyer",
                                                               "hud_type_cruiser",
                                                               "hud_type_carrier",
                                                               "hud_type_unknown",
                                                               "hud_type_power_up"};

const char* const long_type_keys[qiHUDElement::type_count] = {"hud_long_type_unknown",
                                                              "hud_long_type_star",
                                                              "hud_long_type_planet",
                                                              "hud_long_type_nebula",
                                                              "hud_long_type_waypoint",
                                                              "hud_long_type_lpoint",
                                                              "hud_long_type_probe",
                                                              "hud_long_type_weapon",
                                                              "hud_long_type_missile",
                                                              "hud_long_type_mine",
                                                              "hud_long_type_dolly",
                                                              "hud_long_type_asteroid",
                                                              "hud_long_type_cargo_pod",
                                                              "hud_long_type_gunstar",
                                                              "hud_long_type_station",
                                                              "hud_long_type_sporeship",
                                                              "hud_long_type_drone",
                                                              "hud_long_type_grapnel",
                                                              "hud_long_type_command_section",
                                                              "hud_long_type_utility",
                                                              "hud_long_type_passenger",
                                                              "hud_long_type_fighter",
                                                              "hud_long_type_tug",
                                                              "hud_long_type_warden",
                                                              "hud_long_type_interceptor",
                                                              "hud_long_type_corvette",
                                                              "hud_long_type_freighter",
                                                              "hud_long_type_destroyer",
                                                              "hud_long_type_cruiser",
                                                              "hud_long_type_carrier",
                                                              "hud_long_type_alien",
                                                              "hud_long_type_power_up"};

const char* const status_keys[qiHUDElement::status_count] = {
    "hud_contact",         "hud_contacts",          "hud_no_contacts", "hud_unknown_contact",
    "hud_outsystem_range", "hud_outsystem_range_5", "hud_offline",     "hud_destroyed"};

const char* const cue_requests[qiHUDElement::AC_Count] = {
    "sound:/audio/hud/valid_input",     "sound:/audio/hud/invalid_input", "sound:/audio/hud/target_changed",
    "sound:/audio/hud/missile_warning", "sound:/audio/hud/klaxon",        "sound:/audio/hud/ping"};

// Map icons of planets by body type, and of the other sim types.
const int planet_icons[] = {0, 54, 55, 57, 56, 58, 56};
// Rows beyond the twelve given are filled with zero, which is the empty sprite. The zero at
// position 2 is never reached for planets, as ContactIcon picks theirs by body type; stations have
// a branch of their own as well.
const int type_icons[qiHUDElement::type_count] = {0, 54, 0, 47, 47, 60, 0, 0, 0, 0, 0, 58};
constexpr int asteroid_base_icon = 61;
constexpr int asteroid_icon = 58;
constexpr int station_icon = 59;

const qiHUDElement::sFont no_font{nullptr, 0, 0};

// Bounds-checked lookup in which entry 0 doubles as the fallback, so each table must have
// something harmless there. The callers that hold an int cast it to unsigned first, which turns -1
// into a huge number and so into entry 0 as well.
template<typename T, std::size_t N>
const T& Entry(const T (&table)[N], unsigned index)
{
    return index < N ? table[index] : table[0];
}

// Linear for each channel and not clamped: 0 gives the first colour, 1 the second, and a factor
// outside that range runs past them.
KcColour Blend(const KcColour& from, const KcColour& to, float factor)
{
    return KcColour(from.r + (to.r - from.r) * factor, from.g + (to.g - from.g) * factor,
                    from.b + (to.b - from.b) * factor);
}
}  // namespace

KM_DEFINE_ABSTRACT_CLASS(qiHUDElement, KcObject);

const KcColour qiHUDElement::hud_colour(0.5f, 1.0f, 0.0f);
const KcColour qiHUDElement::amber(1.0f, 0.592f, 0.0f);
const KcColour qiHUDElement::yellow(1.0f, 0.8f, 0.0f);
const KcColour qiHUDElement::red(1.0f, 0.07f, 0.0f);
const KcColour qiHUDElement::blue(0.1f, 0.1f, 1.0f);
const KcColour qiHUDElement::light_blue(0.3f, 0.6f, 1.0f);
KcColour qiHUDElement::m_line_colour_3d(0.0f, 0.0f, 0.0f);

qiHUDElement::sFont qiHUDElement::m_fonts[font_count] = {no_font, no_font, no_font};
KcGraphicsEngine::sTexture qiHUDElement::m_textures[texture_count];
KcString qiHUDElement::m_short_type_text[type_count];
KcString qiHUDElement::m_long_type_text[type_count];
KcString qiHUDElement::m_status_text[status_count];
// Owned here: ReleaseStatics deletes them. An entry stays null when there is no sound device.
KiSound* qiHUDElement::m_p_cues[AC_Count] = {};
// Nonzero while a cue is meant to be looping. It follows the request, not the sound, so it is also
// set for a cue that has no sound.
int qiHUDElement::m_cue_loops[AC_Count] = {};
float qiHUDElement::m_random[random_count] = {};

const qiHUDElement::sSprite& qiHUDElement::Sprite(int sprite)
{
    return Entry(sprites, static_cast<unsigned>(sprite));
}

const qiHUDElement::sSegmentStyle& qiHUDElement::SegmentStyle(int style)
{
    return Entry(segment_styles, static_cast<unsigned>(style));
}

float qiHUDElement::LevelAlpha(int level)
{
    return Entry(level_alpha, static_cast<unsigned>(level));
}

// Until LoadStatics has run, and for a font that failed to load, the record has a null font and
// zero sizes; callers that use m_p_font have to test it.
const qiHUDElement::sFont& qiHUDElement::Font(int font)
{
    return Entry(m_fonts, static_cast<unsigned>(font));
}

const KcGraphicsEngine::sTexture& qiHUDElement::Texture(int texture)
{
    return Entry(m_textures, static_cast<unsigned>(texture));
}

const KcString& qiHUDElement::ShortTypeText(unsigned type)
{
    return Entry(m_short_type_text, type);
}

const KcString& qiHUDElement::LongTypeText(unsigned type)
{
    return Entry(m_long_type_text, type);
}

const char* qiHUDElement::LongTypeKey(unsigned type)
{
    return Entry(long_type_keys, type);
}

const KcString& qiHUDElement::StatusText(unsigned status)
{
    return Entry(m_status_text, status);
}

// Dispositions 0 and 1 give red, 2 yellow, 3 and 4 blue. Anything beyond falls back to entry 0 and
// is shown in red.
const KcColour& qiHUDElement::DispositionColour(unsigned disposition)
{
    static const KcColour* const colours[] = {&red, &red, &yellow, &blue, &blue};
    return *Entry(colours, disposition);
}

void qiHUDElement::LoadStatics()
{
    // A second load must not leak the first one's references and sounds.
    ReleaseStatics();
    KcResourceManager& resources = KcResourceManager::Instance();
    for (int i = 0; i < font_count; ++i) {
        sFont& font = m_fonts[i];
        font = no_font;
        KiResource* resource = resources.Load(font_sources[i].m_request);
        // A resource that is missing or not a font leaves this slot at no_font and the loop goes
        // on, so one bad font does not cost the others.
        if (!resource || !resource->IsKindOf(KcFont::StaticClass())) {
            continue;
        }
        // The reference taken here is the one that ReleaseStatics gives back.
        resource->IncRef();
        font.m_p_font = static_cast<KcFont*>(resource);
        const int adjustment = font_sources[i].m_adjustment;
        const KcGlyph* m = font.m_p_font->GetGlyph('M');
        // The M stands for the width of every character, which suits fixed-width fonts: an M cell
        // 14 wide with an adjustment of -6 gives a cell width of 8.
        font.m_cell_width = static_cast<float>((m ? m->CharacterCell().Width() : 0) + adjustment);
        font.m_line_height = static_cast<float>(font.m_p_font->Ascent() + font.m_p_font->Descent());
        font.m_p_font->SetAdditionalFontKern(adjustment);
    }
    for (int i = 0; i < texture_count; ++i) {
        const sTextureSource& source = texture_sources[i];
        m_textures[i] = E::sTexture(source.m_request, KcString(), source.m_address_u, source.m_address_v, source.m_type,
                                    source.m_filter, E::TQ_Normal, false);
    }
    LocaliseTable(type_count, short_type_keys, m_short_type_text);
    LocaliseTable(type_count, long_type_keys, m_long_type_text);
    LocaliseTable(status_count, status_keys, m_status_text);
    // Without a sound device the cues stay null, and PlayAudioCue and LoopAudioCue then make no
    // sound.
    if (KiSoundDevice* device = KiSoundDevice::Instance()) {
        for (unsigned i = 0; i < AC_Count; ++i) {
            m_p_cues[i] = device->CreateSound(KiSound::K_2D, cue_requests[i], 0);
            m_cue_loops[i] = 0;
        }
    }
    for (float& value : m_random) {
        // Scales a draw from 0 to 32767 into 0.75 to 1: a draw of 0 gives 0.75, one of 16384 about
        // 0.875. The values stay the same until the next load.
        value = 0.75f + 0.25f * static_cast<float>(KRand()) / 32767.0f;
    }
}

// Can be called twice in a row, or before any load, because each pointer is cleared once it is
// given up. The localised texts stay as they are until the next load overwrites them.
void qiHUDElement::ReleaseStatics()
{
    for (sFont& font : m_fonts) {
        if (font.m_p_font) {
            font.m_p_font->Release();
        }
        font = no_font;
    }
    for (E::sTexture& texture : m_textures) {
        texture.SetImage(nullptr);
    }
    for (unsigned i = 0; i < AC_Count; ++i) {
        delete m_p_cues[i];
        m_p_cues[i] = nullptr;
        // A flag left at 1 would make LoopAudioCue take the newly created sound for one already
        // looping and never start it.
        m_cue_loops[i] = 0;
    }
}

KcString qiHUDElement::Localised(const KcString& key)
{
    return KcLocalisedText::Instance().Field(key, 0);
}

// Sets the engine's current state, which stays in force for later drawing until something else
// changes it.
void qiHUDElement::SetColour(const KcColour& colour, float alpha)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(colour);
    engine.SetAlpha(alpha);
}

// Each text lands at the position of its key, so texts needs room for count entries. The lookup
// happens once, here: texts already filled do not follow a later change of the localised table.
void qiHUDElement::LocaliseTable(unsigned count, const char* const* keys, KcString* texts)
{
    const KcLocalisedText& table = KcLocalisedText::Instance();
    for (unsigned i = 0; i < count; ++i) {
        texts[i] = table.Field(keys[i], 0);
    }
}

KcString qiHUDElement::UpperCaseName(const KcObject& object)
{
    KcString name = KcLocalisedText::Instance().Field(object.Name(), 0);
    name.MakeUpperCase();
    return name;
}

// Finds a live element through the class registry, which returns id 0 for a name it does not know.
// With several instances the result is whichever the registry lists first, so this suits classes
// of which the HUD has one. The kind is checked before the cast, since the name may belong to a
// class that is no HUD element.
qiHUDElement* qiHUDElement::FirstInstance(const KcString& class_name)
{
    KcRegistry& registry = KcRegistry::Instance();
    const unsigned id = registry.IDFromName(class_name);
    if (id == 0) {
        return nullptr;
    }
    KcMapIterator<unsigned, KcObject*> it = registry.InstanceIterator(id);
    it.First();
    KcObject* object = it.IsDone() ? nullptr : it.Current();
    return object && object->IsKindOf(StaticClass()) ? static_cast<qiHUDElement*>(object) : nullptr;
}

// A record filled again each frame keeps the texts that read the same.
void qiHUDElement::ContactInfo(const qcContact& contact, const qiSim* sim, KcString& name, KcString& type,
                               KcString& faction, KcColour& colour, bool& unknown, KcString* name_source)
{
    const auto keep = [](KcString& held, const KcString& text) {
        if (held != text) {
            held = text;
        }
    };
    unknown = (contact.m_flags & qcContact::CF_NotIdentified) != 0;
    // A contact whose sim is gone says no more than an unidentified one.
    if (unknown || !sim) {
        colour = yellow;
        keep(name, StatusText(S_UnknownContact));
        // The record now reads as an unknown contact, so the remembered source must no longer
        // match. Otherwise a sim that is identified, lost and identified again would find its old
        // source unchanged and keep the unknown-contact text as its name.
        if (name_source) {
            // Held only here, so that no localised name passes for it.
            static const KcString none("no name");
            *name_source = none;
        }
        keep(type, ShortTypeText(0));
        // The faction shows the same word as the type, so neither field tells more than the other.
        keep(faction, type);
        return;
    }
    const qiSim::eType sim_type = sim->Type();
    // The order decides: a waypoint or Lagrange point keeps the HUD colour even when it is mission
    // critical, and mission critical in turn outranks the disposition.
    if (sim_type == qiSim::T_Waypoint || sim_type == qiSim::T_LagrangePoint) {
        colour = hud_colour;
    } else if (sim->IsMissionCritical()) {
        colour = light_blue;
    } else {
        colour = DispositionColour(contact.m_disposition);
    }
    if (!name_source) {
        keep(name, UpperCaseName(*sim));
    } else {
        const KcString text = KcLocalisedText::Instance().Field(sim->Name(), 0);
        // The source is held, so the same characters are the same text.
        if (text.CString() != name_source->CString()) {
            *name_source = text;
            name = text;
            name.MakeUpperCase();
        }
    }
    keep(type, ShortTypeText(sim_type));
    const qcFaction* owner = sim->Faction();
    // A sim without a faction gets an empty text, which also clears what the record held before.
    keep(faction, owner ? owner->FactionPrefix() : KcString());
}

int qiHUDElement::ContactIcon(const qiSim& sim)
{
    switch (sim.Type()) {
    case qiSim::T_Planet:
        // The type number alone does not prove the class, so the kind is checked before the cast.
        // A planet type on another class gets the empty sprite, and a station type on another
        // class the plain station icon.
        if (!sim.IsKindOf(qcPlanet::StaticClass())) {
            return 0;
        }
        return Entry(planet_icons, static_cast<const qcPlanet&>(sim).BodyType());
    case qiSim::T_Station: {
        if (!sim.IsKindOf(qcStation::StaticClass())) {
            return station_icon;
        }
        const qcStation& station = static_cast<const qcStation&>(sim);
        // The base test comes first, so a station that answers yes to both questions gets the base
        // icon, 61, and not the asteroid icon, 58.
        return station.IsAsteroidBase() ? asteroid_base_icon : station.IsAsteroid() ? asteroid_icon : station_icon;
    }
    default: return Entry(type_icons, sim.Type());
    }
}

// Shortens a distance in metres to five characters at most, cutting digits off instead of
// rounding, so a range is never overstated. Beyond the system's range a localised status text
// takes its place.
KcString qiHUDElement::FormatDistance(double d)
{
    KcString text;
    // Nothing is farther than another world, and a distance that is not a
    // number is no distance within this one.
    if (d >= out_of_system_range || std::isnan(d)) {
        return StatusText(S_OutOfSystem);
    }
    if (d < 10000) {
        // A negative distance is shown as 0m, and 9999.7 as 9999m.
        text.Format("%dm", static_cast<int>(std::max(d, 0.0)));
    } else if (d < 100000) {
        const int m = static_cast<int>(d);
        // For 12345 the whole part is 12345 / 1000 = 12 and the tenth is 345 / 100 = 3, giving
        // 12.3k.
        text.Format("%d.%dk", m / 1000, m % 1000 / 100);
    } else if (d < 10000000) {
        text.Format("%dk", static_cast<int>(d * 0.001));
    } else {
        const double k = d * 0.001;
        // One digit and a power of ten, still counted in thousands: 25,000,000 is k = 25000, so p
        // is 4, the mantissa 2.5 is cut to 2 and the text reads 2E4k.
        int p = static_cast<int>(std::floor(std::log10(k)));
        double mantissa = 9;
        // A third digit in the exponent would break the five-character width, so anything this
        // large reads 9E99k.
        if (p > 99) {
            p = 99;
        } else {
            mantissa = k / std::pow(10.0, p);
        }
        text.Format("%dE%dk", static_cast<int>(mantissa), p);
    }
    return text;
}

// Two ramps that meet at yellow: red up to a quarter, yellow at three quarters, the HUD colour at
// full. At 0.5 the factor is (0.5 - 0.25) * 2 = 0.5, halfway from red to yellow; at 0.875 it is
// (0.875 - 0.75) * 4 = 0.5, halfway from yellow to the HUD colour. Values above 1 are not clamped
// and run past the HUD colour.
KcColour qiHUDElement::HealthColour(float x)
{
    if (x > 0.75f) {
        return Blend(yellow, hud_colour, (x - 0.75f) * 4);
    }
    if (x > 0.25f) {
        return Blend(red, yellow, (x - 0.25f) * 2);
    }
    return red;
}

// Null when there is no player pilot, and whatever the pilot returns otherwise, so callers have to
// test the result.
qcShip* qiHUDElement::PlayerShip()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    return pilot ? pilot->Ship() : nullptr;
}

double qiHUDElement::GameSeconds()
{
    // Milliseconds to seconds, in double: a float would step by about 2 ms once the clock passes
    // 16384 s.
    return KnTimeWin32::GameTime() / 1000.0;
}

// ContactInfo tests the same two types for its colour, so a further kind of place has to be added
// there too.
bool qiHUDElement::IsPlace(int type)
{
    return type == qiSim::T_Waypoint || type == qiSim::T_LagrangePoint;
}

float qiHUDElement::Fraction(float value, float maximum)
{
    // Something with no maximum counts as full, which avoids the division by zero and makes
    // HealthColour show it as healthy. The quotient is not clamped, so a value above its maximum
    // gives more than 1.
    return maximum > 0 ? value / maximum : 1.0f;
}

void qiHUDElement::PlayAudioCue(eAudioCue cue, float pitch, float volume)
{
    KiSound* sound = CueSound(cue);
    // A cue that is looping is left alone: a single play would restart it with another pitch and
    // volume and end the loop.
    if (!sound || m_cue_loops[cue] != 0) {
        return;
    }
    // Each cue has one sound, so a quick repeat starts it again from the beginning instead of
    // overlapping itself.
    if (sound->IsPlaying()) {
        sound->Stop();
    }
    // Pitch and volume stay on the sound. LoopAudioCue does not set them, so a later loop of this
    // cue runs with the values given here.
    sound->SetPitch(pitch);
    sound->SetVolume(volume);
    sound->Play(0);
}

void qiHUDElement::LoopAudioCue(eAudioCue cue, bool loop)
{
    // Makes the call fit for every frame, as only a change of state gets through: the first call
    // with true starts the sound, repeats return here, and the first false stops it. A false while
    // nothing loops does not cut off a cue that PlayAudioCue started.
    if (cue >= AC_Count || (m_cue_loops[cue] != 0) == loop) {
        return;
    }
    m_cue_loops[cue] = loop ? 1 : 0;
    if (KiSound* sound = m_p_cues[cue]) {
        if (loop) {
            sound->Play(1);
        } else {
            sound->Stop();
        }
    }
}
