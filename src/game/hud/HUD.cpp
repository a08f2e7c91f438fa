/*
 * Runs the player's head-up display: it creates the elements named in m_elements, owns them in
 * lists by kind and draws them. Render first rebuilds the shared caches of ship status, contacts,
 * target and mouse, then advances the menu, panel and flashes, and only then draws, so elements
 * see values of the same frame. Button messages reach the menu through OnMessage; the node in
 * m_p_active_node decides which panel, if any, takes the place of the normal elements.
 * SetHitDirection only notes a hit, which a later Render turns into a grid, dimming and shake.
 */
#include "game/hud/HUD.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/gui/Mouse.h"
#include "engine/net/NetworkDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/World.h"
#include "game/core/RemoteMissile.h"
#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/hud/Director.h"
#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDScore.h"
#include "game/player/Comms.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Reactor.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/Factions.h"

template<>
qcHUD* qcSingleton<qcHUD>::m_p_instance = nullptr;

bool qcHUD::m_use_thick_lines = true;
float qcHUD::m_flash_delay = 6.0f;
float qcHUD::m_flash_frequency = 0.75f;
KcArray<KcString> qcHUD::m_elements;
float qcHUD::m_menu_timeout = 30.0f;

KM_DEFINE_CLASS(qcHUD, KcObject);
KM_BEGIN_PROPERTIES(qcHUD)
KM_STATIC_PROPERTY(qcHUD::m_use_thick_lines, "use_thick_lines", KtBool),
    KM_STATIC_PROPERTY(qcHUD::m_flash_delay, "flash_delay", KtFloat),
    KM_STATIC_PROPERTY(qcHUD::m_flash_frequency, "flash_frequency", KtFloat),
    KM_STATIC_PROPERTY(qcHUD::m_elements, "elements", KtStringArray),
    KM_STATIC_PROPERTY(qcHUD::m_menu_timeout, "menu_timeout", KtFloat), KM_END_PROPERTIES(qcHUD, KcObject);

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;
typedef KcGenericVector<double> tPosition;

using enum KcInputMapper::eEvent;

// In the order they are registered.
const KcInputMapper::sRegistration hud_commands[] = {
    {"HUD.MenuLeft", qcHUD::CMD_MenuLeft, event_pressed | event_released | event_repeat},
    {"HUD.MenuRight", qcHUD::CMD_MenuRight, event_pressed | event_released | event_repeat},
    {"HUD.MenuUp", qcHUD::CMD_MenuUp, event_pressed | event_released | event_repeat},
    {"HUD.MenuDown", qcHUD::CMD_MenuDown, event_pressed | event_released | event_repeat},
    {"HUD.MenuSelect", qcHUD::CMD_MenuSelect, event_pressed | event_released},
    {"HUD.MenuCancel", qcHUD::CMD_MenuCancel, event_pressed | event_released},
    {"HUD.Objectives", qcHUD::CMD_Objectives, event_pressed},
    {"HUD.Log", qcHUD::CMD_Log, event_pressed},
    {"HUD.Starmap", qcHUD::CMD_Starmap, event_pressed},
    {"HUD.Engineering", qcHUD::CMD_Engineering, event_pressed},
    {"HUD.Statistics", qcHUD::CMD_Statistics, event_pressed},
};

// The panel classes the panel keys open, from the objectives key on.
const char* const panel_classes[] = {"qcHUDObjectives", "qcHUDEngineering", "qcHUDStarmap", "qcHUDLog", "qcHUDScore"};

const char* const text_tables[] = {"csv:/text/hud", "csv:/text/hud_addendum"};
const char* const menu_reticle_class = "qcHUDMenuReticle";

// Effects of a hit last half a second.
constexpr float hit_time = 0.5f;
constexpr float near_missile = 500.0f;
constexpr float far_missile = 25000.0f;
constexpr float least_length = 1e-6f;
constexpr float out_of_world = FLT_MAX;

bool IsOfClassNamed(const KcObject* object, const char* name)
{
    const KcClass* c = KcRegistry::Instance().FindClass(name);
    return object && c && object->IsKindOf(c);
}

tVector Row(const KcGenericMatrix3x3<float>& m, unsigned row)
{
    return row == 0   ? tVector(m.m00, m.m01, m.m02)
           : row == 1 ? tVector(m.m10, m.m11, m.m12)
                      : tVector(m.m20, m.m21, m.m22);
}

// The graphics focus of the sim's world is taken off the double position before the result is held
// in floats. Without a world the position is measured from zero.
tVector RelativeToOrigin(const tPosition& position, const KcWorld* world)
{
    tVector relative;
    KPositionSubtract(position, world ? world->GraphicsFocus() : tPosition(KZero), relative);
    return relative;
}

// The screen rectangle round the projections of the ship's eight corners.
KcRect<float> ShipBox(const E& engine, const E::tMatrix& screen, const qcShip& ship, const tVector& centre)
{
    // The matrix rows are the ship's axes, matched here to width, height and length, each halved
    // because the corners lie half a size from the centre.
    const KcGenericMatrix3x3<float>& axes = ship.OrientationMatrix();
    const tVector half[3] = {Row(axes, 0) * (0.5f * ship.Width()), Row(axes, 1) * (0.5f * ship.Height()),
                             Row(axes, 2) * (0.5f * ship.Length())};
    // All projected before any is read back: no bound waits on the last.
    tVector corners[8];
    for (unsigned corner = 0; corner < 8; ++corner) {
        tVector& p = corners[corner];
        p = centre;
        for (unsigned axis = 0; axis < 3; ++axis) {
            // Each bit of the corner number picks a side along one axis: corner 5, binary 101,
            // takes the plus side of axes 0 and 2 and the minus side of axis 1.
            p += (corner >> axis & 1) ? half[axis] : half[axis] * -1.0f;
        }
        engine.TransformToViewport(screen, p);
    }
    // Starts inside out, so the first corner sets all four sides.
    KcRect<float> box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const tVector& p : corners) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

// A square as wide as the sim's radius seen across the view.
KcRect<float> RadiusBox(const E& engine, const E::tMatrix& screen, const qiSim& sim, const tVector& centre,
                        const tVector& at)
{
    // Stepping along the camera's right axis makes the radius show as a purely horizontal
    // distance, so the difference in x is half the square's width.
    tVector side = centre + engine.Camera().m_right * sim.Radius();
    engine.TransformToViewport(screen, side);
    const float d = side.x - at.x;
    return KcRect<float>(at.x - d, at.y - d, at.x + d, at.y + d);
}

// What the contacts of a frame are projected with, taken once a frame.
struct sView
{
    // The engine and matrix are held by reference, so a view must not be kept beyond the frame it
    // was made in.
    const E& m_engine;
    const E::tMatrix& m_screen;
    float m_near;
    float m_width;
    float m_height;
};

// Whether the objects of a class are sims and ships, for the few classes a
// contact table holds.
class cKinds
{
public:
    struct sKind
    {
        const KcClass* m_class = nullptr;
        bool m_sim = false;
        bool m_ship = false;
    };

    // Looks the class up among those already seen and runs the two IsKindOf tests only for a new
    // one. The result must be used before the next call, which may overwrite its slot.
    const sKind& Of(const KcObject& object)
    {
        const KcClass* c = object.DynamicClass();
        for (unsigned i = 0; i < m_count; ++i) {
            if (m_kinds[i].m_class == c) {
                return m_kinds[i];
            }
        }
        // Once all eight slots are taken, further classes share the last one. Answers stay right,
        // but those classes are tested again whenever they alternate.
        sKind& kind = m_count < slots ? m_kinds[m_count++] : m_kinds[slots - 1];
        kind.m_class = c;
        kind.m_sim = object.IsKindOf(qiSim::StaticClass());
        kind.m_ship = object.IsKindOf(qcShip::StaticClass());
        return kind;
    }

private:
    static constexpr unsigned slots = 8;
    sKind m_kinds[slots];
    unsigned m_count = 0;
};

// The caller must have set m_p_contact and m_p_sim. The record may hold values from an earlier
// frame, so each field that readers rely on has to be written here. The ship flag must come from
// the sim's own class, as the cast to qcShip is not checked.
void FillContact(qcHUD::sContactInfo& info, const sView& view, const tVector& offset, bool is_target, bool ship)
{
    const E& engine = view.m_engine;
    qiSim& sim = *info.m_p_sim;
    info.m_p_ship = ship ? static_cast<qcShip*>(&sim) : nullptr;
    // Emptied before the early return below, so that an off-screen contact does not keep the box
    // of whatever used this record before.
    info.m_box = KcRect<float>();
    info.m_type = sim.Type();
    qiHUDElement::ContactInfo(*info.m_p_contact, &sim, info.m_name, info.m_short_type, info.m_faction, info.m_colour,
                              info.m_unknown, &info.m_name_source);
    // Contact positions are relative to the player's ship, and offset is that ship's render
    // position. m_screen starts as a copy of the sum because the engine projects it in place.
    info.m_position = offset + info.m_p_contact->m_relative_position;
    info.m_screen = info.m_position;
    if (is_target) {
        // The target is followed off the edges, so it is tested by hand.
        engine.TransformToViewport(view.m_screen, info.m_screen);
        const tVector& s = info.m_screen;
        // The edges themselves count as outside: in a view 800 wide, x = 800 is off screen.
        // m_screen keeps its projected value either way.
        info.m_on_screen = s.z > view.m_near && 0 < s.x && s.x < view.m_width && 0 < s.y && s.y < view.m_height;
    } else {
        info.m_on_screen = engine.TransformToViewportChecked(view.m_screen, info.m_screen);
    }
    if (!info.m_on_screen) {
        return;
    }
    // These two types get a box of no size at their screen point.
    if (info.m_type == qiSim::T_Waypoint || info.m_type == qiSim::T_LagrangePoint) {
        info.m_box = KcRect<float>(info.m_screen.x, info.m_screen.y, info.m_screen.x, info.m_screen.y);
    } else if (info.m_p_ship) {
        info.m_box = ShipBox(engine, view.m_screen, *info.m_p_ship, info.m_position);
    } else {
        info.m_box = RadiusBox(engine, view.m_screen, sim, info.m_position, info.m_screen);
    }
}

float RandomUnit()
{
    return static_cast<float>(KRand()) / 32767.0f;
}

qiWorldCueListener* HUDListener()
{
    return qcHUD::Instance();
}

// Subscribes during static initialisation, before a HUD exists. That is why a function is handed
// over: it looks up the instance when called and gives null while there is none.
const bool cues_subscribed = (qcWorldCues::Subscribe(qcWorldCues::L_HUD, &HUDListener), true);
}  // namespace

// ---- Life ----

qcHUD::qcHUD()
{
    RegisterCommands();
    KcLocalisedText& texts = KcLocalisedText::Instance();
    for (const char* table : text_tables) {
        texts.Add(table);
    }
    qiHUDElement::LoadStatics();
    CreateElements();
    BuildMenuTrees();
}

// The panel and reticle pointers refer to elements in the lists, so they are cleared before the
// lists are deleted. Elements go before their shared statics are released, and the node pointers
// are dropped before the roots.
qcHUD::~qcHUD()
{
    const auto remove_all = [](auto& list) {
        for (qiHUDElement* element : list) {
            delete element;
        }
        list.RemoveAll();
    };
    m_p_open_panel = nullptr;
    m_p_menu_reticle = nullptr;
    remove_all(m_underlays);
    remove_all(m_overlays);
    remove_all(m_menu_elements);
    for (KcList<qiHUDBlockElement*>& blocks : m_blocks) {
        remove_all(blocks);
    }
    qiHUDElement::ReleaseStatics();
    KcLocalisedText& texts = KcLocalisedText::Instance();
    for (const char* table : text_tables) {
        texts.Remove(table);
    }
    KcInputMapper::Instance().UnregisterRecipient(ID());
    m_p_active_node = nullptr;
    m_p_previous_node = nullptr;
    m_current_root = nullptr;
    m_remote_root = nullptr;
    m_own_root = nullptr;
}

void qcHUD::RegisterCommands()
{
    const KiNetworkDevice* network = KiNetworkDevice::Instance();
    // A client of a network game keeps no statistics of its own to show.
    const bool network_client = network && network->IsClientSession();
    KcInputMapper& mapper = KcInputMapper::Instance();
    for (const KcInputMapper::sRegistration& command : hud_commands) {
        if (command.m_number == CMD_Statistics && network_client) {
            continue;
        }
        mapper.Register(ID(), command.m_name, command.m_number, command.m_mask);
    }
}

// Names that are no element class are passed over; the list ends at its
// first empty name.
void qcHUD::CreateElements()
{
    const KcRegistry& registry = KcRegistry::Instance();
    for (unsigned i = 0; i < m_elements.Count() && !m_elements[i].IsEmpty(); ++i) {
        const KcClass* c = registry.FindClass(m_elements[i]);
        // The static_cast below relies on this check, since the registry can return a class of any
        // kind.
        if (!c || c->ID() == 0 || !c->IsDerivedFrom(qiHUDElement::StaticClass())) {
            continue;
        }
        KcObject* object = c->CreateInstance();
        if (!object) {
            continue;
        }
        qiHUDElement* element = static_cast<qiHUDElement*>(object);
        AddElement(element);
        // An element of no kind the HUD files would be owned by nobody.
        if (element->Owner() != this) {
            delete element;
        }
    }
}

// ---- Elements ----

void qcHUD::AddElement(qiHUDElement* element)
{
    // Files the element in the list of the first kind that matches and then takes ownership. The
    // owner pointer doubles as the mark that an element is filed, so adding it twice does nothing.
    if (!element || element->Owner() == this) {
        return;
    }
    if (element->IsKindOf(qiHUDUnderlayElement::StaticClass())) {
        m_underlays.AddTail(element);
    } else if (element->IsKindOf(qiHUDMenuElement::StaticClass())) {
        m_menu_elements.AddTail(static_cast<qiHUDMenuElement*>(element));
    } else if (element->IsKindOf(qiHUDOverlayElement::StaticClass())) {
        m_overlays.AddTail(element);
        // Only the first reticle found is remembered. It stays in the overlay list as well, which
        // owns it; this pointer lets Render draw it over a panel.
        if (!m_p_menu_reticle && IsOfClassNamed(element, menu_reticle_class)) {
            m_p_menu_reticle = element;
        }
    } else if (element->IsKindOf(qiHUDBlockElement::StaticClass())) {
        qiHUDBlockElement* block = static_cast<qiHUDBlockElement*>(element);
        // The remainder keeps an anchor outside the range from indexing past the array of lists.
        m_blocks[static_cast<unsigned>(block->Anchor()) % anchor_count].AddTail(block);
    } else {
        return;
    }
    element->SetOwner(this);
}

// Takes the element out without deleting it, so from here on the caller owns it. Pointers the HUD
// keeps to it as panel or reticle are cleared too.
void qcHUD::RemoveElement(qiHUDElement* element)
{
    if (!element || element->Owner() != this) {
        return;
    }
    m_underlays.RemoveValue(element);
    m_overlays.RemoveValue(element);
    if (element->IsKindOf(qiHUDMenuElement::StaticClass())) {
        qiHUDMenuElement* menu_element = static_cast<qiHUDMenuElement*>(element);
        m_menu_elements.RemoveValue(menu_element);
        if (m_p_open_panel == menu_element) {
            m_p_open_panel = nullptr;
        }
    }
    if (element->IsKindOf(qiHUDBlockElement::StaticClass())) {
        // Looks through each corner's list rather than the one its anchor names now, so the block
        // is found even if its anchor has changed since it was filed.
        for (KcList<qiHUDBlockElement*>& blocks : m_blocks) {
            blocks.RemoveValue(static_cast<qiHUDBlockElement*>(element));
        }
    }
    if (m_p_menu_reticle == element) {
        m_p_menu_reticle = nullptr;
    }
    element->SetOwner(nullptr);
}

// Compares class ids for equality, so a derived class is not a match. Underlays come first, then
// overlays, blocks and menu elements; null means there is none.
qiHUDElement* qcHUD::FindElement(unsigned class_id) const
{
    const auto find = [class_id](const auto& list) -> qiHUDElement* {
        for (qiHUDElement* element : list) {
            if (element->ClassID() == class_id) {
                return element;
            }
        }
        return nullptr;
    };
    qiHUDElement* found = find(m_underlays);
    found = found ? found : find(m_overlays);
    for (const KcList<qiHUDBlockElement*>& blocks : m_blocks) {
        found = found ? found : find(blocks);
    }
    return found ? found : find(m_menu_elements);
}

// One class name flashes at a time: a new call replaces the old name and starts the full time
// again.
void qcHUD::FlashElement(const KcString& class_name)
{
    m_flash_class = class_name;
    m_flash_time = m_flash_delay;
}

// Returns the mode that was set before the call. Setting the current mode again leaves
// m_previous_mode alone, so it still names the last different one.
unsigned qcHUD::SetMode(unsigned mode)
{
    const unsigned old = m_mode;
    if (mode != m_mode) {
        m_previous_mode = m_mode;
        m_mode = mode;
    }
    return old;
}

// The cells are worked out in SetUpHitFlash, so of several hits before the next frame the last
// direction counts.
void qcHUD::SetHitDirection(const tVector& direction)
{
    m_hit_flash.m_direction = direction;
    m_hit_flash.m_pending = true;
}

// The pointer leads into m_contacts, which is rebuilt each frame, so it must not be kept. Null
// means the contact has no record.
const qcHUD::sContactInfo* qcHUD::FindContactInfo(unsigned id) const
{
    for (unsigned i = 0; i < m_contacts.Count(); ++i) {
        if (m_contacts[i].m_p_contact && m_contacts[i].m_p_contact->m_id == id) {
            return &m_contacts[i];
        }
    }
    return nullptr;
}

// ---- Input ----

void qcHUD::OnMessage(KcPtr<KmBase> message)
{
    // This test is what makes the unchecked cast to KmInputButton below valid.
    if (!message || !KcMessageRegistry::Instance().IsDerivedFrom(message->ID(), KmInputButton::m_KmInputButton_id)) {
        return;
    }
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcComms* comms = qcComms::Instance();
    if ((pilot && pilot->IsInputDisabled()) || (comms && comms->IsResponding())) {
        return;
    }
    const KmInputButton& button = static_cast<const KmInputButton&>(*message);
    // Depends on the command numbers being in order: the menu commands up to CMD_MenuCancel come
    // first, then the panel commands up to CMD_Statistics.
    if (button.Command() <= CMD_MenuCancel) {
        OnMenuCommand(button.Command(), button.Event());
    } else if (button.Command() <= CMD_Statistics) {
        OnPanelCommand(button.Command());
    }
}

// A press on a closed menu only opens it; the release or repeat that
// follows it is swallowed, and later ones move.
void qcHUD::OnMenuCommand(unsigned command, unsigned events)
{
    if (events & event_pressed) {
        if (m_menu_open || IsScoreSheetOpen()) {
            // The press only records the direction. The move itself is made by the release or
            // repeat that reaches MenuInput below.
            m_last_direction = command;
            m_direction_held = true;
        } else if (command != CMD_MenuSelect && command != CMD_MenuCancel) {
            OpenRootMenu();
            m_swallow_next = true;
        }
        return;
    }
    if (m_swallow_next) {
        m_swallow_next = false;
        return;
    }
    // A repeat leaves the direction held; both a repeat and a release go on to the active node.
    if (events & event_released) {
        m_direction_held = false;
    }
    MenuInput(command);
}

// A panel opened by its key closes the menu again on the same key; one
// reached through the menu goes back to where it was reached from.
void qcHUD::OnPanelCommand(unsigned command)
{
    if (m_mode == 2) {
        return;
    }
    // The command's distance from CMD_Objectives is the index, so panel_classes has to follow the
    // order of the command numbers and cover each one up to CMD_Statistics.
    qiHUDElement* element = qiHUDElement::FirstInstance(panel_classes[command - CMD_Objectives]);
    if (!element || !element->IsKindOf(qiHUDMenuElement::StaticClass())) {
        return;
    }
    qcHUDMenuPanel* node = static_cast<qiHUDMenuElement*>(element)->PanelNode();
    if (!node) {
        return;
    }
    // The key of the panel now open goes back one node. When there was no previous node, OpenMenu
    // receives null and closes the menu.
    if (node == m_p_active_node) {
        OpenMenu(m_p_previous_node);
        return;
    }
    if (!m_menu_open) {
        OpenRootMenu();
        // From a closed menu the key works only for an enabled node found in the current tree, so
        // a panel missing from the remote menu stays shut. The menu opened for the search is
        // closed again.
        if (!node->IsEnabled() || !m_current_root || !m_current_root->Find(node->Key(), nullptr)) {
            CloseMenu();
            return;
        }
    }
    // With no active node, an OpenMenu call for this node records null as the previous one, which
    // lets the same key close the menu later. It also means that the node dropped here gets no
    // Leave call.
    m_p_active_node = nullptr;
    node->Enter();
}

// ---- Menu ----

void qcHUD::OpenRootMenu()
{
    if (m_menu_open) {
        return;
    }
    // Set before OpenMenu is called, because OpenMenu calls back into this method; the flag ends
    // that second call at once.
    m_menu_open = true;
    qcHUDMenuNode* root = m_own_root.Get();
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (pilot && pilot->IsRemotePiloting()) {
        const qcShip* ship = pilot->Ship();
        // A remote missile is flown without a menu.
        if (!ship || ship->IsKindOf(qcRemoteMissile::StaticClass())) {
            return;
        }
        root = m_remote_root.Get();
    }
    m_current_root = root;
    OpenMenu(root);
    m_direction_held = false;
    m_menu_time = m_menu_timeout;
}

// Makes a node active, or closes the menu when given null. On a closed menu the root is opened
// first and then left, so it becomes the previous node and a panel opened this way can return to
// it.
void qcHUD::OpenMenu(qcHUDMenuNode* node)
{
    OpenRootMenu();
    if (node == m_p_active_node) {
        return;
    }
    if (m_p_active_node) {
        m_p_active_node->Leave();
    }
    m_menu_time = m_menu_timeout;
    m_p_previous_node = m_p_active_node;
    m_p_active_node = node;
    if (!node) {
        CloseMenu();
        return;
    }
    // Only a node that belongs to a menu element brings up a panel. For a plain submenu the
    // pointer stays null and the normal elements go on being drawn.
    m_p_open_panel = nullptr;
    for (qiHUDMenuElement* element : m_menu_elements) {
        if (element->PanelNode() == node) {
            m_p_open_panel = element;
            break;
        }
    }
}

// Clears the state without calling Leave on the active node. OpenMenu has already done that when
// it closes the menu for a null node.
void qcHUD::CloseMenu()
{
    m_p_active_node = nullptr;
    m_p_open_panel = nullptr;
    m_menu_open = false;
}

void qcHUD::MenuInput(unsigned command)
{
    // While m_locked is set, commands are dropped and the root menu's timeout in UpdateMenu stands
    // still.
    if (m_p_active_node && !m_locked) {
        m_p_active_node->Input(command);
    }
}

void qcHUD::SetMenuNodeEnabled(const KcString& key, bool enabled)
{
    // Searches only the tree for the player's own ship; an unknown key is ignored.
    qcHUDMenuNode* node = m_own_root ? m_own_root->Find(key, nullptr) : nullptr;
    if (node) {
        node->SetEnabled(enabled);
    }
}

void qcHUD::ChangeToScoreSheet()
{
    qiHUDElement* element = FindElement(qcHUDScore::StaticClassID());
    if (!element) {
        return;
    }
    qcHUDScore* sheet = static_cast<qcHUDScore*>(element);
    // A sheet without a node could not be left again.
    if (qcHUDMenuPanel* node = sheet->PanelNode()) {
        OpenMenu(node);
        sheet->Open();
    }
}

bool qcHUD::IsScoreSheetOpen() const
{
    return m_p_open_panel && m_p_open_panel->IsKindOf(qcHUDScore::StaticClass());
}

// ---- Each frame's caches ----

void qcHUD::UpdateMouse()
{
    KcMouse* mouse = KcMouse::Instance();
    if (!mouse) {
        m_mouse = sMouse();
        return;
    }
    mouse->Tick();
    const KcPoint<int>& at = mouse->Cursor().GetPoint();
    const bool button1 = (mouse->Pointer().Button1() & 1) != 0;
    const bool button2 = (mouse->Pointer().Button2() & 1) != 0;
    m_mouse.m_x = at.x;
    m_mouse.m_y = at.y;
    // Compared with the state kept from the last frame, so this must come before m_button1 and
    // m_button2 are overwritten. A held button counts as pressed for one frame only.
    m_mouse.m_button1_pressed = button1 && !m_mouse.m_button1;
    m_mouse.m_button2_pressed = button2 && !m_mouse.m_button2;
    m_mouse.m_button1 = button1;
    m_mouse.m_button2 = button2;
}

void qcHUD::UpdateShipStatus(const qcShip& ship)
{
    m_status.m_name = KcLocalisedText::Instance().Field(ship.Name(), 0);
    m_status.m_hull = qiHUDElement::Fraction(ship.HitPoints(), ship.MaxHitPoints());
    // The fraction is cut off, not rounded: a hull of 0.109 becomes 10 and is critical, while
    // 0.115 becomes 11 and is not.
    m_status.m_hull_percentage = static_cast<int>(m_status.m_hull * 100);
    m_status.m_hull_critical = m_status.m_hull_percentage <= 10;
    // Scaled so that heat at the damage threshold reads 0.75, exactly where the warning starts.
    // With a threshold of 100, heat 100 gives 0.75 and the gauge is full at about 133.
    m_status.m_heat = std::clamp(ship.TotalHeat() * 0.75f / qcShip::HeatDamageThreshold(), 0.0f, 1.0f);
    m_status.m_heat_warning = m_status.m_heat >= 0.75f;
    const qcReactor* reactor = ship.Reactor();
    // A reactor that delivers nothing at full level has no level to show.
    const bool gauged = reactor && std::fabs(reactor->NominalOutput()) >= least_length;
    // A ship without a usable reactor reads as full, which also keeps its warning off.
    m_status.m_reactor = gauged ? std::clamp(reactor->Output() / reactor->NominalOutput(), 0.0f, 1.0f) : 1.0f;
    m_status.m_reactor_warning = m_status.m_reactor < 0.25f;
    m_status.m_brightness = std::clamp(ship.Brightness(), 0.0f, 1.0f);
    m_status.m_bright = m_status.m_brightness > 0.75f;
}

void qcHUD::UpdateContacts()
{
    // Copied before anything is rebuilt, since ReportTargetChange needs the old values. Its
    // pointers may be stale by then and are only compared there, not followed.
    const sTargetCache previous = m_target;
    m_contacts.Clear(false);
    // An index rather than a pointer, because growing m_contacts may move the records already in
    // it. -1 stands for no target.
    m_target_record = -1;
    E& engine = E::Instance();
    if (qcDirector* director = qcDirector::Instance()) {
        // Comes before the screen matrix is read below, so the contacts are projected through the
        // director's camera.
        director->Apply(director->Camera());
    }
    engine.SetIdentityTransform();
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    const qcPlayerContactList* list = qcPlayerContactList::Instance();
    if (ship && list) {
        const tVector offset = QSimRenderPosition(*ship);
        const KcRegistry& registry = KcRegistry::Instance();
        const E::sViewport& viewport = engine.Viewport();
        const sView view{engine, engine.WorldToScreen(), engine.NearClipPlane(), static_cast<float>(viewport.m_width),
                         static_cast<float>(viewport.m_height)};
        const qcContact* target = list->Target();
        cKinds kinds;
        for (unsigned i = 0; i < list->Count(); ++i) {
            const qcContact* contact = list->Contact(i);
            KcObject* object = registry.FindInstance(contact->m_id);
            const cKinds::sKind* kind = object ? &kinds.Of(*object) : nullptr;
            // A contact whose object is gone or is no sim gets no record, so positions in
            // m_contacts can differ from those in the contact list.
            if (!kind || !kind->m_sim) {
                continue;
            }
            // Filled in place: the records keep their texts' storage from
            // frame to frame.
            const unsigned index = m_contacts.Count();
            m_contacts.SetSize(index + 1);
            sContactInfo& info = m_contacts[index];
            info.m_p_contact = contact;
            info.m_p_sim = static_cast<qiSim*>(object);
            const bool is_target = contact == target;
            FillContact(info, view, offset, is_target, kind->m_ship);
            if (is_target) {
                m_target_record = static_cast<int>(index);
            }
        }
    }
    UpdateTarget(m_target_record >= 0 ? &m_contacts[static_cast<unsigned>(m_target_record)] : nullptr);
    ReportTargetChange(previous);
}

void qcHUD::UpdateTarget(const sContactInfo* record)
{
    // Only the pointers and on-screen flags are cleared. Name, hull and distance keep their last
    // values, so readers have to check m_p_sim first.
    if (!record) {
        m_target.m_info.m_p_contact = nullptr;
        m_target.m_info.m_p_sim = nullptr;
        m_target.m_info.m_p_ship = nullptr;
        m_target.m_info.m_on_screen = false;
        // The object goes with its kinds: it may not outlive the target.
        m_target.m_p_sub_target = nullptr;
        m_target.m_p_sub_target_sim = nullptr;
        m_target.m_p_sub_target_system = nullptr;
        m_target.m_sub_target_on_screen = false;
        return;
    }
    m_target.m_info = *record;
    const qiSim& sim = *record->m_p_sim;
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (ship && ship->World() && sim.World() == ship->World()) {
        m_target.m_distance = static_cast<float>((sim.Position() - ship->Position()).Length());
    } else {
        // A target in another world has no distance to measure, so it gets the largest float and
        // compares as farther than any real one.
        m_target.m_distance = out_of_world;
    }
    m_target.m_hull = qiHUDElement::Fraction(sim.HitPoints(), sim.MaxHitPoints());
    m_target.m_hull_percentage = static_cast<int>(m_target.m_hull * 100);
    const qcFaction* faction = sim.Faction();
    m_target.m_faction = faction ? KcLocalisedText::Instance().Field(faction->Name(), 0) : KcString();
    m_target.m_type = record->m_unknown ? KcString() : qiHUDElement::LongTypeText(sim.Type());
    UpdateSubTarget();
}

void qcHUD::UpdateSubTarget()
{
    sTargetCache& t = m_target;
    // Starts from the target's own screen position, which stays in use when there is no sub-target
    // or its object is gone.
    t.m_sub_target_screen = t.m_info.m_screen;
    t.m_sub_target_on_screen = t.m_info.m_on_screen;
    t.m_p_sub_target = nullptr;
    t.m_p_sub_target_sim = nullptr;
    t.m_p_sub_target_system = nullptr;
    const qcPlayerContactList* list = qcPlayerContactList::Instance();
    const unsigned id = list ? list->SubTarget() : 0;
    KcObject* object = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    if (!object) {
        return;
    }
    // Kept even when the object is neither a system nor a sim. In that case both typed pointers
    // stay null and the screen position remains the target's.
    t.m_p_sub_target = object;
    tVector position;
    if (object->IsKindOf(qiShipSystem::StaticClass())) {
        t.m_p_sub_target_system = static_cast<qiShipSystem*>(object);
        const KiSim* owner = t.m_p_sub_target_system->Sim();
        position = RelativeToOrigin(t.m_p_sub_target_system->WorldPosition(), owner ? owner->World() : nullptr);
    } else if (object->IsKindOf(qiSim::StaticClass())) {
        t.m_p_sub_target_sim = static_cast<qiSim*>(object);
        position = RelativeToOrigin(t.m_p_sub_target_sim->Position(), t.m_p_sub_target_sim->World());
    } else {
        return;
    }
    // The position is projected in place, so it holds screen coordinates when it is stored on the
    // next line.
    t.m_sub_target_on_screen = E::Instance().TransformWorldToViewport(position);
    t.m_sub_target_screen = position;
}

void qcHUD::ReportTargetChange(const sTargetCache& previous)
{
    const bool sub_target = m_target.m_p_sub_target != previous.m_p_sub_target;
    const sContactInfo& now = m_target.m_info;
    const sContactInfo& before = previous.m_info;
    // The name and the unknown flag count as well, so a target that becomes identified is reported
    // as changed although the sim is the same.
    const bool target =
        now.m_p_sim != before.m_p_sim || now.m_name != before.m_name || now.m_unknown != before.m_unknown;
    if (!target && !sub_target) {
        return;
    }
    qiHUDElement::PlayAudioCue(qiHUDElement::AC_TargetChanged, 1, 1);
    // Both flags are passed on, so an element can tell a new target from a new sub-target. Menu
    // elements are not told.
    const auto tell = [target, sub_target](const auto& list) {
        for (qiHUDElement* element : list) {
            element->SetTargetChanged(target, sub_target);
        }
    };
    tell(m_underlays);
    tell(m_overlays);
    for (const KcList<qiHUDBlockElement*>& blocks : m_blocks) {
        tell(blocks);
    }
}

// ---- The frame ----

void qcHUD::Render()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (!ship || !ship->World()) {
        // Even a frame without a ship in a world has to tell the elements that they were not
        // drawn.
        TellUnrendered();
        return;
    }
    KcStatisticTimer& timer = StaticClass()->Timer();
    timer.Start();
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    UpdateShipStatus(*ship);
    UpdateContacts();
    // The loop is turned off again for a killed ship or one whose hull percentage has reached 0.
    qiHUDElement::LoopAudioCue(qiHUDElement::AC_Klaxon,
                               !ship->IsKilled() && m_status.m_hull_percentage > 0 && m_status.m_hull_critical);
    SoundWarnings(*ship, dt);
    SetUpHitFlash(*ship);
    // The order matters: UpdatePanel hands on the presses found by UpdateMouse, and UpdateMenu may
    // close the panel that would otherwise still be clicked.
    UpdateMouse();
    UpdateMenu(dt);
    UpdatePanel();
    UpdateFlash(dt);

    E& engine = E::Instance();
    engine.SetCull(E::C_None);
    engine.SetZTest(E::ZT_None);
    engine.SetZWrite(false);
    const bool hit = m_hit_flash.m_enabled && HitFlashFade() > 0;
    // Right after a hit the display drops to an alpha of 0.25 and climbs back to 1 as the time
    // reaches half a second: 0.25 + 1.5 * 0.5 = 1.
    engine.SetGlobalAlpha(hit ? 0.25f + 1.5f * m_hit_flash.m_time : 1.0f);
    engine.SetIdentityTransform();
    m_screen_width = static_cast<float>(engine.Viewport().m_width);
    m_screen_height = static_cast<float>(engine.Viewport().m_height);
    // The backdrop takes one second to fade in. It fades out at the same rate after the panel has
    // closed, which is why it is drawn by fade and not by the open panel.
    m_panel_fade = std::clamp(m_panel_fade + (m_p_open_panel ? dt : -dt), 0.0f, 1.0f);
    if (m_panel_fade > 0) {
        // The pixel camera is needed for the backdrop alone here. The pop takes it off again for
        // the underlays, which are drawn before the switch to pixels below.
        engine.Push(E::D_TransformGroup);
        engine.SetPixelCamera();
        qiHUDElement::DrawPanelBackdrop(m_panel_fade);
        engine.Pop();
    }
    if (!m_p_open_panel) {
        for (qiHUDElement* element : m_underlays) {
            if (IsShown(*element)) {
                RenderElement(*element);
            }
        }
    }
    engine.SetPixelCamera();
    // The shake moves the blocks, overlays and panel. The identity transform set after them keeps
    // it off the hit grid and the screen frame.
    ShakeScreen();
    if (!m_p_open_panel) {
        RenderBlocks();
        for (qiHUDElement* element : m_overlays) {
            if (IsShown(*element)) {
                RenderElement(*element);
            }
        }
    } else {
        qiHUDMenuElement* panel = m_p_open_panel;
        RenderElement(*panel);
        // Overlays are skipped while a panel is open, so the reticle has to be drawn separately
        // for panels that want it.
        if (panel->ShowsMenuReticle() && m_p_menu_reticle) {
            RenderElement(*m_p_menu_reticle);
        }
    }
    engine.SetGlobalAlpha(1);
    engine.SetIdentityTransform();
    // The clock restarts only after the elements are drawn, so a new hit's grid shows in this
    // frame, while its dimming and shake begin with the next.
    if (m_hit_flash.m_new) {
        m_hit_flash.m_time = 0;
        m_hit_flash.m_new = false;
    }
    m_hit_flash.m_time += dt;
    RenderHitFlash();
    qiHUDElement::DrawScreenFrame();
    TellUnrendered();
    timer.Stop();
}

// RenderElement marks what it draws. Here each element without that mark gets NotRendered, whether
// it was hidden by the mode, by an open panel or by the lack of a ship.
void qcHUD::TellUnrendered()
{
    const auto tell = [](const auto& list) {
        for (qiHUDElement* element : list) {
            if (!element->TakeRendered()) {
                element->NotRendered();
            }
        }
    };
    tell(m_underlays);
    tell(m_overlays);
    for (const KcList<qiHUDBlockElement*>& blocks : m_blocks) {
        tell(blocks);
    }
    tell(m_menu_elements);
}

// From 1 as a hit flash starts down to 0 once it is half a second old; the
// flash's grid, dimming and shake all fade by it.
float qcHUD::HitFlashFade() const
{
    // Falls evenly: a flash 0.25 seconds old gives 1 - 0.25 / 0.5 = 0.5.
    return m_hit_flash.m_time < hit_time ? std::clamp(1 - m_hit_flash.m_time / hit_time, 0.0f, 1.0f) : 0.0f;
}

// The grid over the whole screen, fading out over the flash's half second.
void qcHUD::RenderHitFlash() const
{
    const float k = HitFlashFade();
    if (k <= 0) {
        return;
    }
    float cells[flash_cells];
    for (unsigned i = 0; i < flash_cells; ++i) {
        cells[i] = k * m_hit_flash.m_cells[i];
    }
    const KcColour& colour = qiHUDElement::hud_colour;
    E::Instance().SetColour(colour.r * 0.9f, colour.g * 0.9f, colour.b * 0.9f);
    qiHUDElement::DrawHitFlash(0, 0, m_screen_width, m_screen_height, cells);
}

void qcHUD::RenderElement(qiHUDElement& element)
{
    KcStatisticTimer& timer = element.DynamicClass()->Timer();
    timer.Start();
    const bool dimmed = m_flash_phase && m_flash_class == element.ClassName();
    E& engine = E::Instance();
    // The lower alpha is pushed so that the pop after drawing brings back the frame's own, which
    // may itself be dimmed by a hit.
    if (dimmed) {
        engine.Push(E::D_GlobalAlpha);
        engine.SetGlobalAlpha(0.3f);
    }
    element.Render();
    element.MarkRendered();
    if (dimmed) {
        engine.Pop();
    }
    timer.Stop();
}

bool qcHUD::IsShown(const qiHUDElement& element) const
{
    // Mode and mask are compared as bits: a mask of 5 shows the element in modes 1 and 4 but not
    // in mode 2, and mode 0 hides every element tested here.
    return (element.VisibilityMask() & m_mode) != 0;
}

// Nearer missiles beep faster, higher and louder.
void qcHUD::SoundWarnings(const qcShip&, float dt)
{
    // Runs on even without missiles, so after a quiet spell the first one sounds at once.
    m_missile_timer += dt;
    m_missile_blink = false;
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    if (!pilot || pilot->IncomingMissileCount() == 0) {
        return;
    }
    const float d = pilot->NearestMissileRange();
    // 0 at 500 units or nearer and 1 at 25000 or farther. Halfway, at 12750, c is 0.5 and the
    // interval 0.075 + 1.0 = 1.075 seconds.
    const float c = std::clamp((d - near_missile) / (far_missile - near_missile), 0.0f, 1.0f);
    const float interval = (1 - c) * 0.15f + c * 2.0f;
    if (m_missile_timer > interval) {
        qiHUDElement::PlayAudioCue(qiHUDElement::AC_MissileWarning, 1.2f - 0.4f * c, 1 - 0.5f * c);
        m_missile_timer = 0;
    } else if (m_missile_timer < interval * 0.5f) {
        // Lit for the first half of each interval, so the blink speeds up together with the beeps.
        m_missile_blink = true;
    }
}

// The cells nearest the side that was hit light up most.
void qcHUD::SetUpHitFlash(const qcShip& ship)
{
    sHitFlash& flash = m_hit_flash;
    if (!flash.m_enabled) {
        return;
    }
    if (!flash.m_pending) {
        // A disrupted ship restarts the flash each frame with all cells full, so the grid does not
        // fade until the disruption ends. A pending hit takes precedence.
        if (ship.IsDisrupted()) {
            flash.m_new = true;
            std::fill(flash.m_cells, flash.m_cells + flash_cells, 1.0f);
        }
        return;
    }
    const float sizes[3] = {ship.Width(), ship.Height(), ship.Length()};
    tVector d = flash.m_direction;
    float* components[3] = {&d.x, &d.y, &d.z};
    // Dividing by the sizes keeps a long ship from making each hit look like one on its ends: with
    // width 10 and length 100, the direction (5, 0, 50) becomes (0.5, 0, 0.5).
    for (unsigned i = 0; i < 3; ++i) {
        // A ship without a size along an axis keeps that component whole.
        if (sizes[i] > 0) {
            *components[i] /= sizes[i];
        }
    }
    const float length = d.Length();
    if (length >= least_length) {
        d = d * (1.0f / length);
    }
    const float x = std::clamp(d.x, -1.0f, 1.0f);
    const float y = std::clamp(d.y, -1.0f, 1.0f);
    const float z = std::clamp(d.z, -1.0f, 1.0f);
    for (int cy = -1; cy <= 1; ++cy) {
        for (int cx = -1; cx <= 1; ++cx) {
            const bool corner = cx != 0 && cy != 0;
            // How far the hit points towards this cell. For x = 1 alone, the middle cell of that
            // side gets 1, its corners 0.71 and the opposite side -1, which the clamp below lifts
            // to 0.4. A z of 1 fills every cell, while a z of -1 fills only the four corners.
            float value = (cx == 0 && cy == 0) ? 0.0f : (cx * x + cy * y) / std::sqrt(float(cx * cx + cy * cy));
            if (z >= 0) {
                value += z;
            } else if (corner) {
                value -= z;
            }
            flash.m_cells[(cy + 1) * 3 + (cx + 1)] = std::clamp(value, 0.4f, 1.0f);
        }
    }
    flash.m_new = true;
    flash.m_pending = false;
}

void qcHUD::UpdateMenu(float dt)
{
    const qcComms* comms = qcComms::Instance();
    if (comms && comms->IsResponding()) {
        OpenMenu(nullptr);
    }
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const bool remote = pilot && pilot->IsRemotePiloting();
    const qcHUDMenuNode* root = m_current_root.Get();
    // The open tree must suit the way the player is flying. Taking over or giving up a remote ship
    // makes the old root fail this test, and the menu closes.
    const bool fits = remote ? root != m_own_root.Get() : root && root != m_remote_root.Get();
    if (!fits) {
        CloseMenu();
    }
    qcHUDMenuNode* active = m_p_active_node;
    if (!active) {
        return;
    }
    active->Tick();
    for (unsigned slot = 0; slot < qcHUDSubMenu::slot_count; ++slot) {
        if (qcHUDMenuNode* neighbour = active->Neighbour(slot)) {
            neighbour->Tick();
        }
    }
    // The active node is read again because the ticks above may have changed it. Only the root
    // menu times out; submenus and panels stay open until they are left.
    if (!m_locked && m_p_active_node && m_p_active_node == m_current_root.Get()) {
        m_menu_time -= dt;
        if (m_menu_time < 0) {
            CloseMenu();
            m_menu_time = 0;
        }
    }
}

void qcHUD::UpdatePanel()
{
    if (!m_p_open_panel) {
        m_panel_was_open = false;
        return;
    }
    // A newly opened panel starts its fade from nothing, even if the backdrop of the last one was
    // still fading out.
    if (!m_panel_was_open) {
        m_panel_fade = 0;
        m_panel_was_open = true;
    }
    if (!m_p_open_panel->TakesMouse()) {
        return;
    }
    const int position[2] = {m_mouse.m_x, m_mouse.m_y};
    if (m_mouse.m_button1_pressed) {
        m_p_open_panel->OnLeftClick(position);
    }
    // The left click may have closed the panel, so the pointer is tested again before the right
    // click is passed on.
    if (m_p_open_panel && m_mouse.m_button2_pressed) {
        m_p_open_panel->OnRightClick(position);
    }
}

void qcHUD::UpdateFlash(float dt)
{
    if (m_flash_class.IsEmpty()) {
        return;
    }
    m_flash_time -= dt;
    if (m_flash_time < 0) {
        m_flash_class = KcString();
        m_flash_time = 0;
        m_flash_phase = false;
        return;
    }
    // Dims while the whole part is odd. With 6 seconds at 0.75 the product falls from 4.5 to 0, so
    // the element dims twice, for 3 and for 1, each time for 1.33 seconds.
    m_flash_phase = static_cast<int>(m_flash_time * m_flash_frequency) % 2 == 1;
}

void qcHUD::ShakeScreen()
{
    // Cleared first, so m_shake reads zero in frames without a shake.
    m_shake = tVector(0, 0, 0);
    const float k = m_hit_flash.m_enabled ? HitFlashFade() : 0;
    if (k <= 0) {
        return;
    }
    const float r1 = RandomUnit();
    const float r2 = RandomUnit();
    // The floor keeps the shift to whole pixels, so that text and lines stay sharp. At full
    // strength it reaches 5 pixels sideways and about half that up or down, shrinking with the
    // fade.
    m_shake = tVector(std::floor((r1 - 0.5f) * k * 10), std::floor((r2 - 0.5f) * k * 5), 0);
    E::tMatrix shake(KIdentity);
    shake.m30 = m_shake.x;
    shake.m31 = m_shake.y;
    E::Instance().SetTransform(shake);
}

// Each corner stacks its blocks away from the screen's edge; a block of
// height 0 takes no room.
void qcHUD::RenderBlocks()
{
    const float w = m_screen_width;
    const float h = m_screen_height;
    const unsigned order[anchor_count] = {qiHUDBlockElement::A_TopLeft, qiHUDBlockElement::A_BottomLeft,
                                          qiHUDBlockElement::A_TopRight, qiHUDBlockElement::A_BottomRight};
    for (unsigned anchor : order) {
        const bool top = anchor == qiHUDBlockElement::A_TopLeft || anchor == qiHUDBlockElement::A_TopRight;
        const bool left = anchor == qiHUDBlockElement::A_TopLeft || anchor == qiHUDBlockElement::A_BottomLeft;
        float y = top ? 6 : h - 6;
        for (qiHUDBlockElement* block : m_blocks[anchor]) {
            // A hidden block is skipped before y moves, so the next one closes the gap.
            if (!IsShown(*block)) {
                continue;
            }
            const float bw = block->Width();
            const float bh = block->Height();
            // Blocks sit 6 pixels from the edge and are counted 8 larger than their size. On a
            // screen 800 wide, a block of 100 on the right starts at 800 - 6 - 108 = 686.
            const float x = left ? 6 : w - 6 - (bw + 8);
            block->SetPosition(x, top ? y : y - (bh + 8));
            RenderElement(*block);
            if (bh > 0) {
                // The step is the padded height plus a gap of 3. From the top, a block of height
                // 20 at y = 6 puts the next at 37; from the bottom, y moves up by the same 31.
                y += top ? bh + 11 : -(bh + 11);
            }
        }
    }
}
