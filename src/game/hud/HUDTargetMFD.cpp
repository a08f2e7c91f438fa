/*
 * Draws the heads-up display's target panel, whose state is a mode with its header, two text
 * lines, icon and height. Render runs once a frame: it lets ChooseMode settle the mode, then draws
 * that mode's view, the icon and the lines. The SetUp methods fill in the texts on a mode or
 * target change, while the drawing methods read the owner's target cache or the comms afresh. The
 * model views borrow a sim's own scene node, move it near the origin, render it and put it back.
 * Fade, zoom box, scan offset and light flash carry over between frames and advance with game
 * time.
 */
#include "game/hud/HUDTargetMFD.h"

#include "game/core/Cargo.h"
#include "game/core/CargoPod.h"
#include "game/core/Ship.h"
#include "game/hud/Camera.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/player/Comms.h"
#include "game/player/Inventory.h"
#include "game/player/PlayerPilot.h"
#include "game/player/Trade.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/Factions.h"

#include "engine/render/DetailNodes.h"
#include "engine/render/ModelNode.h"
#include "engine/render/SceneNode.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

KM_DEFINE_CLASS(qcHUDTargetMFD, qiHUDBlockElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;
typedef KcGenericVector<float> tVector;

constexpr float compact_height = 48;
constexpr float view_height = 176;
constexpr float view_top = 16;
constexpr float zoom_rate = 1.5f;
constexpr float line1_width = 92;
constexpr float line2_width = 76;
constexpr unsigned flash_flag = KiSim::sim_collided;
constexpr int sprite_plate = 51;

// Text uses a T_ enumerator as a direct index into the localised table, so the order here has to
// follow that enumeration. A missing key still compiles and leaves a null pointer in the last
// slot.
const char* const mfd_text_keys[qcHUDTargetMFD::text_count] = {
    "hud_target_ucp_scan_mode",     "hud_target_target_mode",     "hud_target_waypoint_mode",
    "hud_target_comm_channel_open", "hud_target_no_target",       "hud_target_unknown_target",
    "hud_target_waypoint_details",  "hud_target_empty_pod",       "hud_target_trade_item",
    "hud_target_customs_value",     "hud_target_waybill",         "hud_target_shipper",
    "hud_target_unknown_shipper",   "hud_target_registered_to",   "hud_target_unregistered",
    "hud_target_unknown_class",     "hud_target_receiving_video", "hud_target_no_video_feed"};
// Shared by all instances and filled by the constructor, so Text gives empty strings until one
// panel has been built.
KcString texts[qcHUDTargetMFD::text_count];

KcString Capitals(KcString text)
{
    text.MakeUpperCase();
    return text;
}

KcString Joined(const KcString& a, const KcString& b)
{
    // An empty side drops its space too, which lets the callers chain optional parts without
    // leading, trailing or doubled blanks.
    if (a.IsEmpty()) {
        return b;
    }
    return b.IsEmpty() ? a : a + " " + b;
}

bool GameSecondSecondHalf()
{
    // Remainders 501 to 999 give true: a time of 1500 is still false, 1501 is true.
    return KnTimeWin32::GameTime() % 1000 > 500;
}

tVector OffsetFromPlayer(const KcGenericVector<double>& position)
{
    const qcShip* ship = qiHUDElement::PlayerShip();
    tVector offset(0, 0, 0);
    if (ship) {
        // The subtraction comes before the narrowing to float. Near 100,000,000 neighbouring
        // floats lie 8 apart, so converting the positions first would lose an offset of 3 units.
        // Without a player ship the offset stays zero.
        KMathChangePrecision(position - ship->Position(), offset);
    }
    return offset;
}

// Model nodes with their world transforms; a detail level only when its
// range is not the default one.
void DrawTree(KiSceneNode& node, E& engine)
{
    if (node.IsKindOf(KcDetailLevelNode::StaticClass())) {
        const KcDetailLevelNode& level = static_cast<const KcDetailLevelNode&>(node);
        // Either bound alone is enough to skip the level, and the return comes before the child
        // loop, so everything below it is skipped as well. A level from 2 to 5 is drawn, one from
        // 0 to 5 is not.
        if (level.Min() == 0 || level.Max() == 1) {
            return;
        }
    }
    if (node.IsKindOf(KcModelNode::StaticClass())) {
        // Each model node sets its own full world transform, so the recursion has no engine matrix
        // to save or restore.
        const KiSceneNode::tMatrix4 world = node.WorldTransform();
        engine.SetTransform(world);
        node.Render(engine);
    }
    for (KiSceneNode* child = node.FirstChildNode(); child; child = child->NextSiblingNode()) {
        DrawTree(*child, engine);
    }
}

void Finish(E& engine, const E::sLight& light)
{
    engine.AddLight(light);
    engine.ActivateLights();
}

void DrawSprites(float x, float y, std::initializer_list<int> sprites)
{
    for (int sprite : sprites) {
        // Every sprite gets a batch of its own because BeginSprites is given that sprite's
        // texture; one list can therefore mix sprites from different textures. They are drawn in
        // list order.
        K::BeginSprites(true, K::Sprite(sprite).m_texture);
        K::DrawSprite(x, y, sprite, 0, 0);
        E::Instance().End();
    }
}
}  // namespace

qcHUDTargetMFD::qcHUDTargetMFD()
    : qiHUDBlockElement(A_TopLeft),
      m_ucp("texture:/images/hud/ucp", KcString(), E::eTextureAddress(0), E::eTextureAddress(0), E::eTextureType(1),
            E::eTextureFilter(1), E::eTextureQuality(1), false)
{
    SetVisibilityMask(3);
    SetSize(view_size, compact_height);
    LocaliseTable(text_count, mfd_text_keys, texts);
    // Owned by this object and deleted in the destructor. Creation may yield null, so each use
    // tests the pointer first.
    m_p_view_shader = KiShader::Create();
    if (m_p_view_shader) {
        m_p_view_shader->SetOpacity(0.99f);
        m_p_view_shader->AddLayer(new KiShader::cLayer(KiShader::cLayer::O_A));
    }
}

qcHUDTargetMFD::~qcHUDTargetMFD()
{
    delete m_p_view_shader;
}

const KcString& qcHUDTargetMFD::Text(unsigned text)
{
    // An index out of range falls back to entry 0. The parameter is unsigned, so a negative value
    // passed in becomes large and ends there too.
    return texts[text < text_count ? text : 0];
}

float qcHUDTargetMFD::MoveZoomBox(float zoom, bool sub_target, float dt)
{
    // The box always starts from 1. With a sub target it settles at 0, closed on the point;
    // without one it passes through 0 to -1, where DrawSubTargetBox stops drawing it. At 1.5 per
    // second that takes about 0.67 or 1.33 seconds.
    const float rest = sub_target ? 0.0f : -1.0f;
    const float step = zoom_rate * dt;
    // The max and min stop a long frame from overshooting the rest value. From 1 with dt 0.1 the
    // result is 0.85; with dt 1 and a sub target it is exactly 0, which the marker test in
    // DrawSubTargetBox relies on.
    zoom = zoom > rest ? std::max(rest, zoom - step) : std::min(rest, zoom + step);
    return std::min(zoom, 1.0f);
}

bool qcHUDTargetMFD::IsWanted(const qcInventory& inventory, unsigned cargo_id)
{
    const int id = static_cast<int>(cargo_id);
    const qcCargo* cargo = inventory.FindCargoType(id);
    // Such cargo is never reported as wanted, whatever the trades ask for.
    if (cargo && cargo->PlayerSystem()) {
        return false;
    }
    const int category = inventory.CategoryContaining(id);
    // -1 stands for no category or superset. The tests for >= 0 below keep a trade whose wanted
    // value is also -1 from matching cargo that belongs to none.
    const int superset = category >= 0 ? inventory.SuperSetContaining(category) : -1;
    for (int i = 0; i < inventory.NumTrades(); ++i) {
        const qcTrade* trade = inventory.NthTrade(i);
        if (!trade) {
            continue;
        }
        const int wanted = trade->CargoWanted();
        switch (trade->CargoClass()) {
        case qcTrade::CC_CargoType:
            if (wanted == id) {
                return true;
            }
            break;
        case qcTrade::CC_Category:
            if (category >= 0 && wanted == category) {
                return true;
            }
            break;
        case qcTrade::CC_SuperSet:
            if (superset >= 0 && wanted == superset) {
                return true;
            }
            break;
        default: break;
        }
    }
    return false;
}

// ---- Choosing the mode ----

void qcHUDTargetMFD::ChooseMode()
{
    // Kept to detect a change of mode, since the calls below overwrite m_mode. Target changes are
    // ignored while comms is busy; when it ends, Choose reads whatever the target is by then.
    const int before = m_mode;
    const qcComms* comms = qcComms::Instance();
    const bool busy = comms && comms->IsBusy();
    if (busy && m_mode != M_Comms) {
        SetUpComms();
    } else if (!busy && m_mode == M_Comms) {
        Choose();
    } else if (m_mode != M_Comms && (TargetChanged() || SubTargetChanged())) {
        Choose();
    }
    // Comms takes the display over at once; anything else fades in.
    if (m_mode != before && m_mode != M_Comms) {
        m_fade = 0;
        m_scan_offset = 0;
    }
}

void qcHUDTargetMFD::Choose()
{
    // Both flags go: a flag kept through comms would choose again and cut
    // the fade short.
    SetTargetChanged(false, false);
    const qcHUD::sTargetCache& target = Owner()->Target();
    const qiSim* sim = target.m_info.m_p_sim;
    if (!sim) {
        Enter(M_NoTarget, Text(T_NoTarget), compact_height);
        m_icon = 0;
    } else if (target.m_info.m_unknown) {
        Enter(M_Unknown, Text(T_UnknownTarget), compact_height);
        m_icon = qiHUDElement::sprite_unknown;
    } else {
        // A sub target that is a sim decides the layout in place of its parent, so a pod selected
        // on a ship opens the cargo scan. The icon for a waypoint still comes from the parent.
        const qiSim& chosen = target.m_p_sub_target_sim ? *target.m_p_sub_target_sim : *sim;
        if (chosen.Type() == qiSim::T_Waypoint) {
            // The IsKindOf test backs up the type value, as the static_cast below needs a real
            // qcCargoPod.
            SetUpWaypoint(ContactIcon(*sim));
        } else if (chosen.Type() == qiSim::T_CargoPod && chosen.IsKindOf(qcCargoPod::StaticClass())) {
            SetUpCargoScan(static_cast<const qcCargoPod&>(chosen));
        } else {
            SetUpTarget();
        }
    }
    // A new target in the same mode appears at full strength. If the mode differs, ChooseMode sets
    // the fade back to 0 after this returns.
    m_fade = 1;
    m_scan_offset = 0;
    m_zoom_box = 1;
}

void qcHUDTargetMFD::Enter(int mode, const KcString& header, float height)
{
    // Both lines are emptied here so that no text from the former mode lingers; callers must
    // therefore set their lines after Enter, not before. The height given also decides whether
    // DrawIcon draws.
    m_mode = mode;
    m_header.SetText(header);
    m_line1.SetWidth(line1_width);
    m_line2.SetWidth(line2_width);
    m_line1.SetText(KcString());
    m_line2.SetText(KcString());
    SetSize(view_size, height);
}

void qcHUDTargetMFD::SetUpWaypoint(int icon)
{
    Enter(M_Waypoint, Text(T_WaypointMode), compact_height);
    m_line1.SetText(Owner()->Target().m_info.m_name);
    m_line2.SetText(Text(T_WaypointDetails));
    m_icon = icon;
}

void qcHUDTargetMFD::SetUpTarget()
{
    const qcHUD::sTargetCache& target = Owner()->Target();
    const qiSim& sim = *target.m_info.m_p_sim;
    // Places such as planets and stations show the compact layout.
    const int icon = ContactIcon(sim);
    // From here the panel is in waypoint mode although the sim is no waypoint, so Render draws no
    // model view for it.
    if (icon != 0) {
        SetUpWaypoint(icon);
        return;
    }
    // Must be read before Enter, which overwrites both m_mode and the header.
    const KcString header = m_mode == M_Target ? m_header.Text() : Text(T_TargetMode);
    Enter(M_Target, header, view_height);
    m_icon = 0;
    // With a sub target its name takes the first line and the parent's name moves to the second,
    // leaving no room for type and registry.
    if (target.m_p_sub_target) {
        m_line1.SetText(UpperCaseName(*target.m_p_sub_target));
        m_line2.SetText(target.m_info.m_name);
        return;
    }
    m_line1.SetText(target.m_info.m_name);
    const KcString registry = sim.Faction() ? Joined(Text(T_RegisteredTo), target.m_faction) : Text(T_Unregistered);
    m_line2.SetText(Capitals(Joined(target.m_type, registry)));
}

void qcHUDTargetMFD::SetUpCargoScan(const qcCargoPod& pod)
{
    Enter(M_CargoScan, Text(T_ScanMode), view_height);
    m_icon = 0;
    const qcInventory* inventory = qcInventory::Instance();
    const qcCargo* cargo = inventory ? inventory->FindCargoType(static_cast<int>(pod.CargoType())) : nullptr;
    // Worked out once when the scan is set up, so DrawCargoScan need not search the trades every
    // frame.
    m_cargo_wanted = inventory && IsWanted(*inventory, pod.CargoType());
    m_line1.SetText(cargo ? UpperCaseName(*cargo) : StatusText(S_UnknownContact));
    const qcFaction* faction = pod.Faction();
    const KcString shipper = faction ? KcLocalisedText::Instance().Field(faction->Name(), 0) : KcString();
    KcString details = shipper.IsEmpty() ? Text(T_UnknownShipper) : Joined(Text(T_Shipper), shipper);
    // Unknown cargo gets the shipper part alone. Otherwise a cargo value of 5 reads 5000, and
    // allegiance 3, cargo type 12 and pod ID 45 give the waybill 3.12.45; a pod without a faction
    // uses 0 for the first number.
    if (cargo) {
        KcString value, waybill;
        value.Format("%d", cargo->Value() * 1000);
        waybill.Format("%d.%d.%d", faction ? static_cast<int>(faction->Allegiance()) : 0, cargo->Type(),
                       static_cast<int>(pod.ID()));
        details = Joined(Joined(details, Text(T_CustomsValue)), Joined(value, Joined(Text(T_Waybill), waybill)));
    }
    m_line2.SetText(Capitals(details));
}

void qcHUDTargetMFD::SetUpComms()
{
    const qcComms& comms = *qcComms::Instance();
    Enter(M_Comms, Text(T_ChannelOpen), view_height);
    m_icon = 0;
    m_line1.SetText(Capitals(comms.Speaker()));
    m_line2.SetText(Text(comms.IsPortraitAvailable() ? T_ReceivingVideo : T_NoVideoFeed));
    m_fade = 1;
}

// ---- Drawing ----

void qcHUDTargetMFD::Render()
{
    if (!Owner()) {
        return;
    }
    // Comes before any drawing because it may change the panel's height, which the icon and line
    // positions depend on.
    ChooseMode();
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    BeginDraw();
    m_header.Draw(2, 3, 3);
    E& engine = E::Instance();
    engine.Push(E::D_All);
    // The alpha is lowered inside the Push and Pop, after the header and before the icon and
    // lines, so the fade touches the mode's view alone. It starts at 0 and takes one second.
    if (m_fade < 1) {
        engine.SetGlobalAlpha(engine.GlobalAlpha() * m_fade);
        m_fade = std::min(1.0f, m_fade + dt);
    }
    switch (m_mode) {
    case M_Target: DrawTarget(dt); break;
    case M_CargoScan: DrawCargoScan(dt); break;
    case M_Comms: DrawComms(); break;
    default: break;
    }
    engine.Pop();
    DrawIcon();
    DrawLines();
    EndDraw();
}

void qcHUDTargetMFD::DrawTarget(float dt)
{
    const qcHUD::sTargetCache& target = Owner()->Target();
    const qiSim* sim = target.m_info.m_p_sim;
    // The mode is chosen on a change but the cache is read every frame, so the sim may be gone by
    // now.
    if (!sim) {
        return;
    }
    tVector point(view_size / 2, 80, 0);
    if (DrawModelView(*sim, target.m_info.m_colour, true, dt, point)) {
        DrawSubTargetBox(point, target.m_p_sub_target != nullptr, dt);
    }
    // The upper bar belongs to whatever is selected: the sim itself, or its sub target, in which
    // case the sim's bar moves down to 168. A sub target that is neither sim nor system shows a
    // full bar.
    if (!target.m_p_sub_target) {
        DrawHullBar(152, qiHUDElement::Fraction(sim->HitPoints(), sim->MaxHitPoints()));
        return;
    }
    float fraction = 1;
    if (target.m_p_sub_target_sim) {
        fraction =
            qiHUDElement::Fraction(target.m_p_sub_target_sim->HitPoints(), target.m_p_sub_target_sim->MaxHitPoints());
    } else if (target.m_p_sub_target_system) {
        fraction = qiHUDElement::Fraction(target.m_p_sub_target_system->HitPoints(),
                                          target.m_p_sub_target_system->MaxHitPoints());
    }
    DrawHullBar(152, fraction);
    DrawHullBar(168, qiHUDElement::Fraction(sim->HitPoints(), sim->MaxHitPoints()));
}

void qcHUDTargetMFD::DrawHullBar(float y, float fraction) const
{
    E& engine = E::Instance();
    engine.SetColour(HealthColour(fraction));
    engine.SetAlpha(1);
    BeginSprites(true, 0);
    DrawSegmentBar(1, y, 29, fraction, 1, false);
    engine.End();
}

void qcHUDTargetMFD::DrawCargoScan(float dt)
{
    const qcHUD::sTargetCache& target = Owner()->Target();
    const qiSim* sim = target.m_info.m_p_sim;
    tVector point(view_size / 2, 80, 0);
    // The parent is drawn first at half alpha in one pass, then the pod at full alpha in two, so
    // the pod stands out. The layer alpha must return to 1 in between, as the same shader serves
    // the target view. The second call also overwrites the point from the first.
    if (sim && target.m_p_sub_target_sim) {
        if (m_p_view_shader && m_p_view_shader->Layer(0)) {
            m_p_view_shader->Layer(0)->SetAlpha(0.5f);
        }
        DrawModelView(*sim, target.m_info.m_colour, false, dt, point);
        if (m_p_view_shader && m_p_view_shader->Layer(0)) {
            m_p_view_shader->Layer(0)->SetAlpha(1);
        }
        if (DrawModelView(*target.m_p_sub_target_sim, target.m_info.m_colour, true, dt, point)) {
            DrawSubTargetBox(point, true, dt);
        }
    } else if (sim && DrawModelView(*sim, target.m_info.m_colour, false, dt, point)) {
        DrawSubTargetBox(point, false, dt);
    }
    E& engine = E::Instance();
    if (m_cargo_wanted) {
        engine.SetColour(amber);
        DrawText(0, GameSecondSecondHalf() ? 2 : 0, 2, 130, Text(T_TradeItem), A_Left, VA_Top);
    }
    m_scan_offset += 0.2f * dt;
    KiTextureImage* image = m_ucp.Image();
    if (!image) {
        return;
    }
    // Maps one texel to one panel unit: an image twice as wide as the view gives a span of 0.5.
    // The max avoids dividing by a zero width.
    const float span = view_size / static_cast<float>(std::max(1u, image->Width()));
    engine.Push(E::D_All);
    engine.SetColour(hud_colour);
    engine.SetAlpha(0.25f);
    engine.SetBlend(E::B_AlphaPlusOne);
    // The two bands slide in opposite directions, the upper at half speed. After 5 seconds the
    // offset is 1, so the lower has moved a whole image width and the upper half of one.
    const float u0 = -m_scan_offset / 2, u1 = m_scan_offset;
    engine.BillBoard(0, 16, 0.1f, view_size, 16, image, KcRect<float>(u0, 0.5f, u0 + span, 1));
    engine.BillBoard(0, 32, 0.1f, view_size, 16, image, KcRect<float>(u1, 0, u1 + span, 0.5f));
    engine.Pop();
}

void qcHUDTargetMFD::DrawComms()
{
    // Safe to dereference because ChooseMode ran earlier in the same frame and leaves comms mode
    // when there is no instance or it is not busy.
    qcComms& comms = *qcComms::Instance();
    const qiSim* speaker = comms.SpeakerShip();
    const bool portrait = comms.IsPortraitAvailable();
    E& engine = E::Instance();
    if (portrait) {
        // The portrait and the text below take screen coordinates, so the panel's origin is added;
        // the band and scan lines use panel coordinates.
        const int x = static_cast<int>(X()), y = static_cast<int>(Y());
        comms.RenderPortrait(x + 2, y + 19, x + 127, y + 143);
    } else if (speaker) {
        tVector point;
        DrawModelView(*speaker, KcColour(1.0f, 1.0f, 1.0f), false, KnTimeWin32::GameDeltaTimeSeconds(), point);
    }
    const KcColour band(hud_colour.r * 0.3f, hud_colour.g * 0.3f, hud_colour.b * 0.3f);
    engine.SetTextureImage(nullptr);
    engine.SetColour(band);
    engine.SetAlpha(1);
    // The band sweeps down from 16 towards 140 every 3000 units of game time and then jumps back;
    // halfway, at 1500, it is at 78.
    const float h = 16 + 124 * static_cast<float>(std::fmod(KnTimeWin32::GameTime() / 3000.0, 1.0));
    engine.DrawFilledRect(2, h, 127, h + 4);
    const auto noise = [](float low, float high) {
        return low + (high - low) * static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    };
    float strength = noise(0.3f, 0.7f);
    // A speaker's ship takes precedence over the portrait: its collision flag forces full
    // strength, otherwise a new random value each frame makes the lines flicker. A portrait
    // without a ship gets the weaker 0.1 to 0.3.
    if (speaker) {
        strength = speaker->IsSimFlagSet(flash_flag) ? 1.0f : noise(0.3f, 0.7f);
    } else if (portrait) {
        strength = noise(0.1f, 0.3f);
    }
    engine.SetColour(KcColour(hud_colour.r * 0.4f, hud_colour.g * 0.4f, hud_colour.b * 0.4f));
    DrawScanLines(2, 19, 127, 143, strength);
    engine.Push(E::D_All);
    engine.SetGlobalAlpha(1);
    const int top = static_cast<int>(Y());
    comms.RenderText(160, top + 24, static_cast<int>(Owner()->ScreenWidth()) - 160, top + 144);
    engine.Pop();
}

void qcHUDTargetMFD::DrawIcon() const
{
    // An exact float comparison works here since Enter passes this same constant for the compact
    // modes.
    if (Height() != compact_height || m_icon == 0) {
        return;
    }
    E& engine = E::Instance();
    engine.SetColour(Owner()->Target().m_info.m_colour);
    engine.SetAlpha(1);
    const float x = 16, y = 32;
    if (m_icon == 47 || m_icon == 60) {
        DrawSprites(x, y, {m_icon, 46, sprite_plate});
    } else if (m_icon == qiHUDElement::sprite_unknown) {
        DrawSprites(x, y, {m_icon, 48, sprite_plate});
    } else {
        DrawSprites(x, y, {m_icon, sprite_plate});
    }
}

void qcHUDTargetMFD::DrawLines()
{
    // The indent of 32 leaves room for the icon, which is centred on neither line but placed at x
    // 16.
    const float x = m_mode == M_CargoScan || m_mode == M_Comms ? 0 : 32;
    const float line = Font(0).m_line_height;
    E::Instance().SetColour(amber);
    // Both lines are measured up from the bottom edge, so they fit either height. With a line
    // height of 10 and a panel of 48 they start at 21 and 36.
    m_line1.Draw(1, x, Height() - 4 - 2 * line - 3);
    m_line2.Draw(0, x, Height() - 4 - line + 2);
}

// ---- The model view ----

bool qcHUDTargetMFD::DrawModelView(const qiSim& sim, const KcColour& colour, bool second_pass, float dt, tVector& point)
{
    KiSceneNode* avatar = sim.Avatar();
    qcDirector* director = qcDirector::Instance();
    // Leaves before anything is changed; point keeps the caller's value and the false result tells
    // callers to omit the box.
    if (!avatar || sim.IsSimFlagSet(KiSim::sim_hidden) || !director) {
        return false;
    }
    const bool comms = m_mode == M_Comms;
    E& engine = E::Instance();
    if (comms) {
        engine.SetTextureImage(nullptr);
        engine.SetColour(0.0f, 0.0f, 0.0f);
        engine.SetAlpha(1);
        engine.DrawFilledRect(0, view_top, view_size, view_top + view_size);
    }
    engine.Push(E::D_All);
    engine.SetViewport(E::sViewport{static_cast<int>(X()), static_cast<int>(Y() + view_top),
                                    static_cast<int>(view_size), static_cast<int>(view_size)},
                       true);
    const qiCamera* speaker_view = director->Camera(qcDirector::CAM_Speaker);
    // The avatar is the sim's own node, not a copy, so its position has to be restored once the
    // view is drawn.
    const tVector kept = avatar->Position();
    // The speaker stands before camera 22's eye; the target where it lies
    // from the player.
    const tVector offset =
        comms ? (speaker_view ? -speaker_view->EyeOffset() : tVector(0, 0, 0)) : OffsetFromPlayer(sim.Position());
    avatar->SetPosition(offset);
    // Needed after each move so that DrawTree picks up world transforms for the new position.
    avatar->MarkTransformDirty();
    director->Apply(comms ? qcDirector::CAM_Speaker : qcDirector::CAM_TargetInset);
    KiShader* surface_shader = KiSurface::GlobalShader();
    if (!comms && m_p_view_shader && m_p_view_shader->Layer(0)) {
        m_p_view_shader->Layer(0)->SetTint(colour);
        KiSurface::SetGlobalShader(m_p_view_shader);
    }
    // Has to follow Apply, because the light takes its direction from the engine's current camera.
    LightView(sim, comms, dt);
    DrawTree(*avatar, engine);
    // Adds the model onto itself, which brightens it against the panel.
    if (second_pass) {
        engine.SetBlend(E::B_OnePlusOne);
        DrawTree(*avatar, engine);
        engine.SetBlend(E::B_None);
    }
    KiSurface::SetGlobalShader(surface_shader);
    const qcHUD::sTargetCache& target = Owner()->Target();
    if (!comms && target.m_p_sub_target) {
        tVector at = OffsetFromPlayer(target.m_p_sub_target_sim ? target.m_p_sub_target_sim->Position()
                                                                : target.m_p_sub_target_system->WorldPosition());
        // Must happen before the Pop, while the inset's camera and viewport are still set. The
        // offset is relative to the player, as the avatar's is, so the point lands on the drawn
        // model.
        engine.TransformWorldToViewport(at);
        point = at;
    } else {
        point = tVector(view_size / 2, 80, 0);
    }
    avatar->SetPosition(kept);
    avatar->MarkTransformDirty();
    engine.Pop();
    return true;
}

void qcHUDTargetMFD::LightView(const qiSim& sim, bool comms, float dt)
{
    E& engine = E::Instance();
    engine.ClearLights();
    E::sLight light;
    light.m_type = E::sLight::LT_Directional;
    light.m_range = 100;
    light.m_direction = engine.Camera().m_forward;
    light.m_colour = KcColour(1.0f, 1.0f, 1.0f);
    // The speaker is lit plainly.
    if (comms) {
        Finish(engine, light);
        return;
    }
    // While the collision flag is set the light stays at 2 * 0.3 + 0.8 = 1.4. Once it clears, the
    // flash runs down over 0.3 seconds, and brightness with it to 0.8.
    if (sim.IsSimFlagSet(flash_flag)) {
        m_flash = 0.3f;
    } else {
        m_flash = std::max(0.0f, m_flash - dt);
    }
    const float brightness = m_flash > 0 ? 2 * m_flash + 0.8f : 0.8f;
    light.m_colour = KcColour(brightness, brightness, brightness);
    Finish(engine, light);
}

void qcHUDTargetMFD::DrawSubTargetBox(const tVector& point, bool on_sub_target, float dt)
{
    m_zoom_box = MoveZoomBox(m_zoom_box, on_sub_target, dt);
    const float k = std::fabs(m_zoom_box);
    // The point is relative to the viewport, which begins view_top below the panel's top, hence
    // the shift in y. At k = 1 the edges are those of the whole view, at k = 0 all four meet at
    // the point, and at 0.5 each lies halfway.
    const float px = point.x, py = point.y + view_top;
    const float left = px + (0 - px) * k, right = px + (view_size - px) * k;
    const float top = py + (view_top - py) * k, bottom = py + (view_top + view_size - py) * k;
    E& engine = E::Instance();
    engine.SetTextureImage(nullptr);
    engine.SetColour(hud_colour);
    engine.SetAlpha(0.25f);
    if (m_zoom_box > -1) {
        engine.DrawRect(left, top, right, bottom);
    }
    if (on_sub_target && m_zoom_box == 0) {
        engine.SetAlpha(1);
        DrawSprites(px, py, {qiHUDElement::sprite_sub_target});
    }
}
