/*
 * Draws up to two lines of red notes at a fixed place on the screen while developer mode is on.
 * The constructor localises the fixed texts once, whereas Render looks the mission string up
 * afresh on each call, so a change made by a script shows at the next drawing. Nothing is carried
 * over from one frame to the next.
 */
#include "game/hud/HUDDebug.h"

#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"

#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptObject.h"
#include "engine/utils/DeveloperMode.h"

#include <memory>

KM_DEFINE_CLASS(qcHUDDebug, qiHUDOverlayElement);

namespace
{
typedef KcGraphicsEngine E;

// The values index both debug_text_keys and m_texts, so a new text needs its key at the same
// position. The assertion in the constructor checks the number of entries, not their order.
enum eDebugText : unsigned
{
    T_Indestructible,
    T_MissionString,
    T_NoMissionTracker
};

const char* const debug_text_keys[] = {"hud_debug_indestructible", "hud_debug_mission_string",
                                       "hud_debug_no_mission_tracker"};

constexpr float debug_left = 100;
constexpr float debug_top = 100;
constexpr int debug_font = 0;
constexpr int debug_level = 1;

// The mission tracker's string, when the global holds one.
bool MissionString(KcString& text)
{
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const KcString name("g_mt_mstring");
    // Existence and type are settled before the value is read, since m_unsigned serves as an
    // object's handle only when the global holds a string. On every false return the caller's text
    // is left untouched.
    if (!globals.Exists(name) || globals.Type(name) != KcScriptGlobal::global_string) {
        return false;
    }
    // Reading an object global hands over a copy of its object.
    const std::unique_ptr<KiScriptObject> copy(KiScriptObject::Find(globals.Access(name).m_unsigned));
    const KcScriptString* string = dynamic_cast<const KcScriptString*>(copy.get());
    if (!string) {
        return false;
    }
    text = string->String();
    return true;
}
}  // namespace

qcHUDDebug::qcHUDDebug()
{
    static_assert(sizeof(debug_text_keys) / sizeof(debug_text_keys[0]) == text_count);
    LocaliseTable(text_count, debug_text_keys, m_texts);
}

void qcHUDDebug::Render()
{
    if (!KcDeveloperMode::IsEnabled()) {
        return;
    }
    E& engine = E::Instance();
    engine.SetColour(KcColour(1.0f, 0.0f, 0.0f));
    engine.SetAlpha(1);
    KcString mission;
    if (MissionString(mission)) {
        const KcString& label = m_texts[T_MissionString];
        DrawText(debug_font, debug_level, debug_left, debug_top, label, A_Left, VA_Top);
        // The mission string starts where its label ends, counting one cell for each character: a
        // label of ten characters in cells 8 wide puts it at 100 + 10 * 8 = 180.
        const float x = debug_left + static_cast<float>(label.Length()) * Font(debug_font).m_cell_width;
        DrawText(debug_font, debug_level, x, debug_top, mission, A_Left, VA_Top);
    } else {
        DrawText(debug_font, debug_level, debug_left, debug_top, m_texts[T_NoMissionTracker], A_Left, VA_Top);
    }
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (ship && ship->IsIndestructible()) {
        DrawText(debug_font, debug_level, debug_left, debug_top + Font(debug_font).m_line_height + 2,
                 m_texts[T_Indestructible], A_Left, VA_Top);
    }
}
