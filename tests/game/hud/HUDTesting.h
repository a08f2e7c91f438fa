#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirectorTesting.h"
#include "HUDKitTesting.h"
#include "engine/app/SoundDevice.h"
#include "engine/resources/ResourceManager.h"
#include "game/HUDTesting.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDMenuReticle.h"
#include "support/GraphicsTesting.h"
#include "support/RecordingSoundDevice.h"
#include "support/TempFolder.h"

// What the test elements saw when they were drawn, in drawing order.
struct sDrawn
{
    std::string m_what;
    float m_global_alpha;
    float m_x;
    float m_y;
    KcGraphicsEngine::tMatrix m_transform;
};
std::vector<sDrawn>& DrawnElements();
void NoteDrawn(const std::string& what, float x = 0, float y = 0);
std::vector<std::string> DrawnNames();

// Elements the HUD can make by name, one of each kind, and one that derives
// from no filing base. They note each draw.
class qcTestHUDUnderlay : public qiHUDUnderlayElement
{
    KM_DECLARE_CLASS(qcTestHUDUnderlay);
    void Render() override { NoteDrawn("underlay"); }
};

class qcTestHUDOverlay : public qiHUDOverlayElement
{
    KM_DECLARE_CLASS(qcTestHUDOverlay);
    void Render() override { NoteDrawn("overlay"); }
};

class qcTestHUDBare : public qiHUDElement
{
    KM_DECLARE_CLASS(qcTestHUDBare);
    void Render() override { NoteDrawn("bare"); }
};

// The menu reticle, noting each draw.
class qcTestHUDMenuReticle : public qcHUDMenuReticle
{
    KM_DECLARE_CLASS(qcTestHUDMenuReticle);
    void Render() override
    {
        NoteDrawn("reticle");
        qcHUDMenuReticle::Render();
    }
};

// A block of a test's anchor and size, or of anchor 3 made by name.
class qcTestHUDBlock : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcTestHUDBlock);

public:
    qcTestHUDBlock(int anchor = A_BottomRight, float width = 32, float height = 32, unsigned mask = 1,
                   const std::string& label = "block");
    void Render() override { NoteDrawn(m_label, X(), Y()); }

private:
    std::string m_label;
};

// A panel that notes its opening, closing and input.
class qcTestHUDPanel : public qiHUDMenuElement
{
    KM_DECLARE_CLASS(qcTestHUDPanel);

public:
    explicit qcTestHUDPanel(bool shows_menu_reticle = true);
    void Render() override { NoteDrawn("panel"); }
    void Open() override { m_events.push_back("open"); }
    void Close() override { m_events.push_back("close"); }
    void Input(unsigned command) override { m_events.push_back("input " + std::to_string(command)); }

    std::vector<std::string> m_events;
};

// A list of the test's lines, each with a prefix when asked.
class qcTestHUDList : public qiHUDList
{
    KM_DECLARE_ABSTRACT_CLASS(qcTestHUDList);

public:
    qcTestHUDList(int font, unsigned columns, bool show_count)
        : qiHUDList("hud_test_list", "TestList", false, font, columns, show_count)
    {}
    unsigned Count() const override { return static_cast<unsigned>(m_lines.size()); }
    void GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const override
    {
        colour = m_colour;
        line = m_lines.at(index).c_str();
        prefix = m_prefix.c_str();
    }

    std::vector<std::string> m_lines;
    std::string m_prefix;
    KcColour m_colour{0.2f, 0.4f, 0.6f};
};

// The text of a recorded text primitive drawn in a kit font, read back
// through the font's glyph rectangles.
std::string KitText(int font, const KcRecordingGraphicsDevice::sPrimitive& primitive);
// Every sprite of the primitives, in drawing order.
std::vector<sDrawnSprite> Sprites(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives);
unsigned Count(const std::vector<sDrawnSprite>& sprites, int sprite);
// Every text the primitives read as whole in one of the fonts.
std::vector<std::string> KitTexts(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives,
                                  const std::vector<int>& fonts);
// The texts that read back whole in one of the first fonts.
std::vector<std::string> Texts(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives, int fonts = 2);
bool Has(const std::vector<std::string>& texts, const std::string& text);

// A text primitive read back: its text in the first kit font that reads it
// whole, its bounds and its first vertex's colour and alpha.
struct sDrawnText
{
    std::string m_text;
    int m_font;
    KcRect<float> m_bounds;
    KcColour m_colour;
    float m_alpha;
};
std::vector<sDrawnText> DrawnTexts(const std::vector<KcRecordingGraphicsDevice::sPrimitive>& primitives);

// A flight's HUD on the sample universe's kit resources, on a 640 x 480
// recording device with a recording sound device, the player's ship at the
// origin of the active world, and a director whose rows show a fixed
// pinhole camera at the origin looking along +z; game time in steps of
// 70 ms.
class HUDTest : public ::testing::Test
{
protected:
    typedef KcGraphicsEngine E;
    typedef qiHUDElement K;
    typedef KcGenericVector<double> tPosition;
    typedef KcGenericVector<float> tVector;

    HUDTest();
    ~HUDTest() override;

    static qcHUD& HUD() { return *qcHUD::Instance(); }
    static qcPlayerPilot& Pilot() { return *qcPlayerPilot::Instance(); }
    static KcRecordingSound& Cue(K::eAudioCue cue) { return *static_cast<KcRecordingSound*>(K::CueSound(cue)); }
    // How many times the cue was played since the last call.
    static unsigned Plays(K::eAudioCue cue);
    // A new HUD made from the element list.
    static void RemakeHUD(const std::vector<std::string>& elements);
    // The session's event log, score table and director texts read again
    // from the sample universe, which the session was made before: a new log
    // and score table, and the director's table.
    static void ReadSessionTexts();
    void Frame()
    {
        m_clock.Advance();
        HUD().Render();
    }
    void Frames(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            Frame();
        }
    }
    // The contact list holds these contacts, the first being the target.
    static void Contacts(const std::vector<qcContact>& contacts, unsigned target);
    static qcContact ContactOf(const KcObject& object, const tVector& relative, unsigned flags = 0);

    KcTempFolder m_folder;
    KcRecordingDeviceScope m_device;
    E& m_engine = E::Instance();
    GameClock m_clock{70};
    GameSession m_session;
    GameWorld m_world;
    qcShip* m_ship = nullptr;
};
