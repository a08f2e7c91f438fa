/*
 * Keeps a record of what the test elements draw, turns recorded primitives back into texts and
 * sprites, and holds the fixture that sets up and takes down the HUD for each test. Elements
 * report through NoteDrawn into one shared list, which tests read as records or names and clear
 * between steps. The constructor prepares resources, viewport, cameras and sound before it makes
 * the ship and the HUD, and the destructor starts with the HUD. RemakeHUD changes the elements by
 * way of the configuration, so pointers into the old HUD do not survive it.
 */
#include "HUDTesting.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/gui/Font.h"
#include "engine/resources/Config.h"
#include "engine/resources/INIFile.h"
#include "engine/resources/LocalisedText.h"

// Defining the classes here lets the HUD make these elements from the names in its configuration.
KM_DEFINE_CLASS(qcTestHUDUnderlay, qiHUDUnderlayElement);
KM_DEFINE_CLASS(qcTestHUDOverlay, qiHUDOverlayElement);
KM_DEFINE_CLASS(qcTestHUDBare, qiHUDElement);
KM_DEFINE_CLASS(qcTestHUDMenuReticle, qcHUDMenuReticle);
KM_DEFINE_CLASS(qcTestHUDBlock, qiHUDBlockElement);
KM_DEFINE_CLASS(qcTestHUDPanel, qiHUDMenuElement);
KM_DEFINE_ABSTRACT_CLASS(qcTestHUDList, qiHUDList);

// One list for the whole program, made at its first use. It carries over from test to test, so the
// fixture clears it at both ends.
std::vector<sDrawn>& DrawnElements()
{
    static std::vector<sDrawn> drawn;
    return drawn;
}

// Reads alpha and transform from the engine at the moment of the call, so an element must call it
// while it is being drawn.
void NoteDrawn(const std::string& what, float x, float y)
{
    const KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    DrawnElements().push_back({what, engine.GlobalAlpha(), x, y, engine.LocalToWorld()});
}

std::vector<std::string> DrawnNames()
{
    std::vector<std::string> names;
    for (const sDrawn& drawn : DrawnElements()) {
        names.push_back(drawn.m_what);
    }
    return names;
}

qcTestHUDBlock::qcTestHUDBlock(int anchor, float width, float height, unsigned mask, const std::string& label)
    : qiHUDBlockElement(anchor), m_label(label)
{
    SetSize(width, height);
    SetVisibilityMask(mask);
}

qcTestHUDPanel::qcTestHUDPanel(bool shows_menu_reticle) : qiHUDMenuElement("hud_test_panel", shows_menu_reticle, false)
{}

// Reads a text back from its glyphs: the top left texel of each is looked up in the font. Without
// the font the result is empty, and a glyph the font does not have gives '?'.
std::string KitText(int font, const KcRecordingGraphicsDevice::sPrimitive& primitive)
{
    const KcFont* kit = qiHUDElement::Font(font).m_p_font;
    std::string text;
    if (!kit) {
        return text;
    }
    // Each glyph is two triangles. The loop below takes whole groups of six and leaves out a
    // remainder: 13 vertices give two glyphs.
    constexpr size_t vertices_per_glyph = 6;
    for (size_t i = 0; i + vertices_per_glyph <= primitive.m_vertices.size(); i += vertices_per_glyph) {
        // The glyph's top left texel, whatever order its corners come in.
        float u = std::numeric_limits<float>::max(), v = u;
        for (size_t corner = i; corner < i + vertices_per_glyph; ++corner) {
            u = std::min(u, primitive.m_vertices[corner].m_state.m_u);
            v = std::min(v, primitive.m_vertices[corner].m_state.m_v);
        }
        char found = '?';
        // Covers printable ASCII, from space to '~'. Codes without a glyph are skipped and the
        // first match within the tolerance wins.
        for (int c = 32; c < 127; ++c) {
            const KcGlyph* glyph = kit->GetGlyph(static_cast<char>(c));
            if (glyph && std::fabs(glyph->TextureArea().left - u) < 1e-4f &&
                std::fabs(glyph->TextureArea().top - v) < 1e-4f) {
                found = static_cast<char>(c);
                break;
            }
        }
        text += found;
    }
    return text;
}

// Tries the fonts in order for each primitive and keeps the first that accounts for every glyph,
// so a primitive gives at most one text. Colour and alpha are those of its first vertex.
std::vector<sDrawnText> DrawnTexts(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives)
{
    std::vector<sDrawnText> texts;
    for (const KcRecordingGraphicsDevice::sPrimitive& p : primitives) {
        if (p.m_texture.empty() || p.m_vertices.empty()) {
            continue;
        }
        for (int font = 0; font < qiHUDElement::font_count; ++font) {
            const std::string text = KitText(font, p);
            if (!text.empty() && text.find('?') == std::string::npos) {
                const KcGraphicsEngine::sVertexState& v = p.m_vertices[0].m_state;
                texts.push_back({text, font, KBoundsOf(p), KcColour(v.m_r, v.m_g, v.m_b), v.m_alpha});
                break;
            }
        }
    }
    return texts;
}

std::vector<sDrawnSprite> Sprites(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives)
{
    std::vector<sDrawnSprite> sprites;
    for (const KcRecordingGraphicsDevice::sPrimitive& p : primitives) {
        for (const sDrawnSprite& s : SpritesOf(p)) {
            sprites.push_back(s);
        }
    }
    return sprites;
}

unsigned Count(const std::vector<sDrawnSprite>& sprites, int sprite)
{
    unsigned n = 0;
    for (const sDrawnSprite& s : sprites) {
        n += s.m_sprite == sprite ? 1 : 0;
    }
    return n;
}

// Unlike DrawnTexts this does not stop at the first font that fits, so one primitive may add a
// text for several of the fonts asked for.
std::vector<std::string> KitTexts(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives,
                                  const std::vector<int>& fonts)
{
    std::vector<std::string> texts;
    for (const KcRecordingGraphicsDevice::sPrimitive& p : primitives) {
        for (int font : fonts) {
            const std::string text = KitText(font, p);
            if (!text.empty() && text.find('?') == std::string::npos) {
                texts.push_back(text);
            }
        }
    }
    return texts;
}

std::vector<std::string> Texts(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives, int fonts)
{
    // Makes the list 0, 1, 2 for three fonts; a negative number is taken as none.
    std::vector<int> first(static_cast<std::size_t>(std::max(fonts, 0)));
    std::iota(first.begin(), first.end(), 0);
    return KitTexts(primitives, first);
}

bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

HUDTest::HUDTest()
{
    KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
    m_engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
    // Starts at 1, so row 0 of the director's cameras is left as it is. The others get fixed
    // cameras with default settings, which gives the tests a known view.
    for (unsigned row = 1; row < qcDirector::camera_count; ++row) {
        qcDirectorTestAccess::SetCamera(*qcDirector::Instance(), static_cast<qcDirector::eCamera>(row),
                                        new FixedCamera(E::sCamera()));
    }
    for (unsigned i = 0; i < 8; ++i) {
        m_clock.Advance();
    }
    KiSoundDevice::Create("KcRecordingSoundDevice");
    DrawnElements().clear();
    m_ship = m_world.Add(new qcShip());
    m_ship->SetMaxHitPoints(100);
    m_ship->SetHitPoints(100);
    // The HUD is made with no elements before the ship gets its pilot; tests that need elements
    // remake it.
    RemakeHUD({});
    m_ship->AttachPilot(&Pilot());
}

HUDTest::~HUDTest()
{
    qcHUD::Destroy();
    // A test may have ended without the ship, so the pilot is detached only if the ship is still
    // there.
    if (m_ship) {
        m_ship->DetachPilot();
    }
    KiSoundDevice::Destroy();
    KcConfig::Instance().Remove("qcHUD", "elements");
    qcHUD::m_elements.Clear(true);
    KPurgeTestResources();
    DrawnElements().clear();
}

void HUDTest::RemakeHUD(const std::vector<std::string>& elements)
{
    // The old HUD goes first. The configuration is then replaced and loaded, and only after that
    // is the new HUD made, because the names must be in place when it picks its elements.
    qcHUD::Destroy();
    KcArray<KcString> names;
    for (const std::string& name : elements) {
        names.Add(name.c_str());
    }
    // A shorter list leaves nothing of a longer one behind.
    KcConfig::Instance().Remove("qcHUD", "elements");
    // The list is a static member and outlives the HUD, so it has to be emptied by itself.
    qcHUD::m_elements.Clear(true);
    KcConfig::Instance().SetValue("qcHUD", "elements", names);
    qcHUD::StaticClass()->LoadConfiguration();
    qcHUD::Create();
}

void HUDTest::ReadSessionTexts()
{
    KcLocalisedText& texts = KcLocalisedText::Instance();
    // The log is taken down before its tables are removed and made again once the director's table
    // has been added back. The score table is made anew last.
    qcLog::Destroy();
    // A log leaves its addenda behind, and the director's table was added
    // before the sample could be read: they are read again.
    for (const char* table :
         {"csv:/text/log_addendum", "csv:/text/log_addendum_2", "csv:/text/log_addendum_3", "csv:/text/director"}) {
        texts.Remove(table);
    }
    texts.Add("csv:/text/director");
    qcLog::Create();
    qcScoreTable::Destroy();
    qcScoreTable::Create();
}

// Counts the entries that read exactly "play 0" and then empties the sound's whole log. A second
// call without a frame between gives 0.
unsigned HUDTest::Plays(K::eAudioCue cue)
{
    KcRecordingSound& sound = Cue(cue);
    unsigned plays = 0;
    for (const std::string& entry : sound.m_log) {
        plays += entry == "play 0" ? 1 : 0;
    }
    sound.m_log.clear();
    return plays;
}

// Fills the list in the order it expects, opening the pass, adding the contacts and closing it,
// and sets the target last, when the table is complete. Target 0 means none.
void HUDTest::Contacts(const std::vector<qcContact>& contacts, unsigned target)
{
    qcPlayerContactList* list = qcPlayerContactList::Instance();
    list->PreProcess();
    for (const qcContact& contact : contacts) {
        list->Process(contact);
    }
    list->PostProcess();
    list->TargetSim(target);
}

// The range comes from the given offset and not from the object's place in the world, so a test
// can put a contact wherever it likes.
qcContact HUDTest::ContactOf(const KcObject& object, const tVector& relative, unsigned flags)
{
    qcContact contact;
    contact.m_id = object.ID();
    contact.m_relative_position = relative;
    contact.m_range = relative.Length();
    contact.m_flags = flags;
    return contact;
}
