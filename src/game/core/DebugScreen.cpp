/*
 * Draws two developer overlays: details of the player's current target, and shapes around the sims
 * of the active world. The first is steered by the game's debug mode and looks up its target
 * afresh on each render. The second keeps a mode of its own, which a bound button steps while the
 * screen is active; each render then passes every listed sim through DrawSim. Both give the engine
 * state back with a Pop and share one render timer.
 */
#include "game/core/DebugScreen.h"

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/LineCollider.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "game/ai/AIPilot.h"
#include "game/core/Game.h"
#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/hud/Director.h"
#include "game/player/PlayerContactList.h"

KM_DEFINE_CLASS(qcDebugScreen, KcScreenOverlayManager);
KM_DEFINE_CLASS(qcDebugScreenShip, KiScreen);
KM_DEFINE_CLASS(qcDebugScreenBounds, KiScreen);

namespace
{
typedef KcGraphicsEngine E;

const char* const small_font = "Font:/fonts/ocrb_8pt";
const char* const large_font = "font:/fonts/ocrb_18pt";
const char* const bounds_command = "Game.DevToggleBounds";

KcStatisticTimer g_render_timer("Debug Screen Render", KcStatisticRegistry::Instance().UserTimer());

// Times a render however it returns.
class cRenderTiming
{
public:
    cRenderTiming() { g_render_timer.Start(); }
    ~cRenderTiming() { g_render_timer.Stop(); }
    cRenderTiming(const cRenderTiming&) = delete;
    cRenderTiming& operator=(const cRenderTiming&) = delete;
};

// After the bounds cycle's last mode comes 0 again.
unsigned NextBoundsMode(unsigned mode)
{
    // The values are sets of bits, not plain numbers: 3 joins the bits of 1 and 2, and
    // combinations such as 5 are never reached.
    static const unsigned cycle[] = {0, 1, 2, 3, 4, 8};
    constexpr unsigned count = sizeof(cycle) / sizeof(cycle[0]);
    // The loop stops before the last entry, so cycle[i + 1] stays inside the array. The last mode,
    // 8, and a value not in the list both fall through to 0.
    for (unsigned i = 0; i + 1 < count; ++i)
        if (cycle[i] == mode)
            return cycle[i + 1];
    return 0;
}

void ApplyCamera()
{
    if (qcDirector* director = qcDirector::Instance())
        director->Apply();
}
}  // namespace

qcDebugScreen::qcDebugScreen()
{
    Push(new qcDebugScreenShip);
    Push(new qcDebugScreenBounds);
}

qcDebugScreenShip::qcDebugScreenShip() : m_font(QLoadDebugFont(small_font)) {}

qcDebugScreenShip::~qcDebugScreenShip()
{
    QReleaseDebugFont(m_font);
}

void qcDebugScreenShip::Render()
{
    // Declared before the early returns, so the timer stops on those paths as well.
    const cRenderTiming timing;
    qiSim* sim = TargetSim();
    if (!sim || !m_font)
        return;
    E& engine = E::Instance();
    // No return may be added between this Push and the Pop below, or the saved state would stay on
    // the engine's stack.
    engine.Push(E::D_FogEnabled);
    engine.SetPixelState();
    engine.SetColour(1, 1, 1);
    engine.SetTextureImage(nullptr);
    engine.SetLineWidth(1);
    engine.SetLineFadeWidth(0);
    engine.DrawText(KcPoint<float>(350, 20), sim->Name(), m_font, E::AL_Left);
    // The unchecked cast holds because TargetSim returns a sim only after its own dynamic_cast to
    // qcGame succeeded.
    DrawTarget(*sim, static_cast<const qcGame*>(KcApp::Instance())->DebugMode());
    engine.Pop();
}

qiSim* qcDebugScreenShip::TargetSim()
{
    const qcGame* game = dynamic_cast<const qcGame*>(KcApp::Instance());
    const qcPlayerContactList* contacts = qcPlayerContactList::Instance();
    // Developer mode, a qcGame, an active debug mode and a contact list are all needed; without
    // one of them nothing is drawn.
    if (!KcDeveloperMode::IsEnabled() || !game || game->DebugMode() == qcGame::DM_None || !contacts)
        return nullptr;
    const qcContact* target = contacts->Target();
    // The contact carries only an id, so a target that has left the registry, or is not a qiSim,
    // gives null.
    return target ? dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(target->m_id)) : nullptr;
}

void qcDebugScreenShip::DrawTarget(qiSim& sim, int mode) const
{
    KcPoint<float> point(5, 32);
    switch (mode) {
    case qcGame::DM_DebugPage0:
    case qcGame::DM_DebugPage1:
    case qcGame::DM_DebugPage2:
        // The page number is the distance from DM_DebugPage0, so the three page modes must stay
        // consecutive to give 0, 1 and 2.
        sim.DrawDebugInfo(m_font, point, static_cast<unsigned>(mode - qcGame::DM_DebugPage0));
        break;
    case qcGame::DM_Systems: sim.DrawSystemsInfo(m_font); break;
    case qcGame::DM_Factions:
        // The sim is only tested for being a ship; DrawFactionInfo is static and receives nothing
        // about it.
        if (dynamic_cast<const qcShip*>(&sim))
            qcShip::DrawFactionInfo(m_font);
        break;
    default: break;
    }
}

qcDebugScreenBounds::qcDebugScreenBounds()
    : m_font(QLoadDebugFont(small_font)), m_large_font(QLoadDebugFont(large_font))
{}

// A screen deleted while active (popped without deactivation) still takes
// its command back.
qcDebugScreenBounds::~qcDebugScreenBounds()
{
    OnDeactivate();
    QReleaseDebugFont(m_font);
    QReleaseDebugFont(m_large_font);
}

void qcDebugScreenBounds::OnMessage(KcPtr<KmBase> message)
{
    // The id is compared first, because the static_cast below relies on the message being a
    // KmInputButton.
    if (message && message->ID() == KmInputButton::m_KmInputButton_id &&
        static_cast<const KmInputButton*>(message.Get())->Command() == 0)
        m_mode = NextBoundsMode(m_mode);
}

void qcDebugScreenBounds::OnActivate()
{
    KcInputMapper::Instance().Register(ID(), bounds_command, 0, 0x1);
    m_active = true;
}

void qcDebugScreenBounds::OnDeactivate()
{
    // The flag lets this run again from the destructor after a normal deactivation without
    // unregistering twice.
    if (m_active)
        KcInputMapper::Instance().Unregister(ID(), bounds_command);
    m_active = false;
}

void qcDebugScreenBounds::Render()
{
    const cRenderTiming timing;
    KcWorld* world = KcWorld::ActiveWorld();
    if (m_mode == 0 || !world || !m_font || !m_large_font)
        return;
    KcArray<KiSim*> sims;
    world->BuildSimList(sims);
    E& engine = E::Instance();
    engine.Push(E::D_FogEnabled);
    ApplyCamera();
    for (KiSim* sim : sims)
        DrawSim(*sim);
    engine.Pop();
}

void qcDebugScreenBounds::DrawSim(KiSim& sim) const
{
    // The bits are tested independently, so one mode can draw several kinds of shape for the same
    // sim.
    if (m_mode & M_Colliders)
        DrawCollider(sim);
    if (m_mode & M_SteeringTargets)
        DrawSteeringTarget(sim);
    if (m_mode & M_Subsims) {
        DrawCollider(sim);
        DrawSubsims(sim);
    }
    if (m_mode & M_LineColliders) {
        // DrawLineCollider leaves the transform on the sim it drew, so the camera is applied again
        // before the next sim's collider.
        ApplyCamera();
        DrawCollider(sim);
        DrawLineCollider(sim);
    }
}

void qcDebugScreenBounds::DrawCollider(KiSim& sim)
{
    if (KiCollider* collider = sim.Collider())
        collider->DebugRender();
}

void qcDebugScreenBounds::DrawSteeringTarget(KiSim& sim)
{
    const qcShip* ship = dynamic_cast<const qcShip*>(&sim);
    // A sim that is no ship, or a ship whose pilot is missing or not a qcAIPilot, ends with a null
    // pilot and draws nothing.
    if (const qcAIPilot* pilot = ship ? dynamic_cast<const qcAIPilot*>(ship->AIPilot()) : nullptr)
        pilot->Target().DebugRender();
}

void qcDebugScreenBounds::DrawSubsims(KiSim& sim)
{
    E& engine = E::Instance();
    // The transform state is saved around the whole loop, so what the subsims do to it does not
    // carry over to the next sim.
    engine.Push(E::D_TransformGroup);
    for (KiSim::tSubsimIterator it = sim.Subsims(); !it.IsDone(); it.Next())
        it.Current()->DebugRender();
    engine.Pop();
}

// The segment from the sim along its forward axis, and a unit cross at the
// sim, unless all of it is out of view.
void qcDebugScreenBounds::DrawLineCollider(KiSim& sim)
{
    const KcLineCollider* line = dynamic_cast<const KcLineCollider*>(sim.Collider());
    if (!line)
        return;
    E& engine = E::Instance();
    // The vertices below are given in the sim's own frame, where z points forward.
    engine.SetTransform(QSimRenderFrame(sim));
    const float length = line->Length();
    if (engine.OutsideViewFrustrum(QSimRenderPosition(sim), length))
        return;
    // In a line list each pair of vertices is one segment, so these six ends make three lines,
    // from -1 to 1 on each axis.
    static const float cross[][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    engine.SetTextureImage(nullptr);
    engine.SetColour(0, 0, 1);
    engine.Begin(E::PT_LineList);
    engine.AddVertex(0, 0, 0);
    engine.AddVertex(0, 0, length);
    for (const float* end : cross)
        engine.AddVertex(end[0], end[1], end[2]);
    engine.End();
}
