/*
 * Runs the map as a state machine with a cluster view, a system view and a choice of jump
 * destinations. Input passes a command to the handler of the current state, which moves the
 * highlight or changes level, then refreshes the hints and the zoom and centre targets. The lists
 * build on one another: the geography index comes from the system, the child list from that index
 * and the current parent, and the highlight is a place in the child list. A change higher up
 * therefore needs the lower ones rebuilt in that order.
 */
#include "game/hud/HUDStarmap.h"

#include "game/ai/AIPilot.h"
#include "game/core/SavedGeography.h"
#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/universe/CapsuleSpace.h"
#include "game/universe/Cluster.h"
#include "game/universe/Geography.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/SolarSystem.h"

#include "engine/resources/LocalisedText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

KM_DEFINE_CLASS(qcHUDStarmap, qiHUDMenuElement);

namespace
{
constexpr float focused_cluster_zoom = 5.0f;
// Floor for the extent that FocusChild frames. An object at no distance from its parent still gets
// a zoom of 1000 * 1.2 = 1200 instead of zero.
constexpr double least_system_zoom = 1000;
// Children whose distances from the parent differ by no more than this count as equally far, and
// the angle decides between them.
constexpr double same_distance = 10;

struct sHintDef
{
    const char* m_key;
    int m_icon;
    bool m_red;
};

// The constructor reads this by H_ value, so the entries have to keep the order of that enum.
constexpr sHintDef hint_defs[qcHUDStarmap::H_Count] = {
    {"hud_menu_cancel", 31, true},         {"hud_menu_next", 35, false},    {"hud_menu_prev", 34, false},
    {"hud_map_zoom_in", 36, false},        {"hud_map_zoom_out", 37, false}, {"hud_map_select", 0, false},
    {"hud_map_jump_destination", 0, false}};

constexpr const char* map_text_keys[5] = {"hud_map_cluster_view", "hud_map_system_view", "hud_map_selected",
                                          "hud_map_local_point", "hud_map_interstellar_point"};

// The two ends of a connection, the same whichever way round it is given.
struct sLinkEnds
{
    // std::less orders unrelated pointers consistently, which a plain comparison does not promise.
    // A link from A to B and one from B to A end up with the same low and high ends.
    sLinkEnds(const void* a, const void* b)
        : m_low(std::min(a, b, std::less<>())), m_high(std::max(a, b, std::less<>()))
    {}
    bool operator==(const sLinkEnds& other) const { return m_low == other.m_low && m_high == other.m_high; }

    class cHash
    {
    public:
        std::size_t operator()(const sLinkEnds& ends) const
        {
            // Works on the sorted ends, so links that compare equal also hash equal, as the set
            // requires.
            const std::hash<const void*> hash;
            return hash(ends.m_low) * 31 + hash(ends.m_high);
        }
    };

    const void* m_low;
    const void* m_high;
};

double HorizontalDistance(const qiSim& a, const qiSim& b)
{
    // Height is left out because the system view is laid out in x and z.
    return std::hypot(a.Position().x - b.Position().x, a.Position().z - b.Position().z);
}

bool Before(const qcHUDStarmap::sChildKey& a, const qcHUDStarmap::sChildKey& b)
{
    // Distances of 100 and 105 are a tie and go by angle. With 100, 108 and 116 the neighbours tie
    // but the outer two do not, so the order is not transitive.
    if (std::fabs(a.m_distance - b.m_distance) > same_distance) {
        return a.m_distance < b.m_distance;
    }
    return a.m_angle < b.m_angle;
}

// Runs of doubling width merged bottom-up, the left run first on a tie.
void MergeSort(KcCompactArray<qcHUDStarmap::sChildKey>& keys, KcCompactArray<qcHUDStarmap::sChildKey>& scratch)
{
    const unsigned n = keys.Count();
    scratch.SetSize(n);
    // The pointers are taken after the scratch array has its size, since resizing may move its
    // storage. They trade roles after each pass.
    qcHUDStarmap::sChildKey* from = keys.begin();
    qcHUDStarmap::sChildKey* to = scratch.begin();
    for (unsigned width = 1; width < n; width *= 2) {
        for (unsigned start = 0; start < n; start += 2 * width) {
            // Both bounds are clipped to n, so a short last run is simply copied: with n = 5 and
            // width 2 the last start is 4, and middle and end are both 5.
            const unsigned middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
            unsigned left = start, right = middle, out = start;
            while (left < middle && right < end) {
                // The right element goes first only when it is strictly before the left one, which
                // keeps ties stable. The bounds end the loop, so even an inconsistent order cannot
                // run off the array.
                to[out++] = Before(from[right], from[left]) ? from[right++] : from[left++];
            }
            std::copy(from + left, from + middle, to + out);
            std::copy(from + right, from + end, to + out + (middle - left));
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the scratch array. Five keys take widths 1,
    // 2 and 4, three passes, and need this copy.
    if (from != keys.begin()) {
        std::copy(from, from + n, keys.begin());
    }
}

// Steps round a list: in a list of 5, forward from 4 gives 0 and back from 0 gives 4. The count
// must not be zero, as count - 1 would wrap, so the callers leave on an empty list first.
unsigned Wrapped(unsigned index, unsigned count, bool forward)
{
    if (forward) {
        return index + 1 < count ? index + 1 : 0;
    }
    return index > 0 && index <= count ? index - 1 : count - 1;
}
}  // namespace

qcHUDStarmap::qcHUDStarmap() : qiHUDMenuElement("hud_menu_map", true, true)
{
    SetName("hud_menu_map");
    for (unsigned i = 0; i < H_Count; ++i) {
        const sHintDef& def = hint_defs[i];
        // The map holds the hint nodes in m_hints, and SetHints passes bare pointers to them.
        m_hints[i] = KcPtr<qcHUDStarmapHint>(new qcHUDStarmapHint(def.m_key, def.m_icon, def.m_red ? red : hud_colour));
    }
    LocaliseTable(5, map_text_keys, m_texts);
}

// ---- Opening ----

void qcHUDStarmap::Open()
{
    ResetTitle();
    qcShip* ship = qiHUDElement::PlayerShip();
    // Without a ship, or with a ship in a world that is not a solar system, the map refuses with a
    // sound and goes back.
    auto* system = ship ? dynamic_cast<qcSolarSystem*>(ship->World()) : nullptr;
    if (!system) {
        qiHUDElement::PlayAudioCue(AC_InvalidInput);
        Back();
        return;
    }
    m_state = S_System;
    m_p_system = system;
    BuildGeographyIndex();
    qcGeography* nearest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (qcGeography* geography : m_geography) {
        if (geography) {
            const double distance = (geography->Position() - ship->Position()).Length();
            if (distance < best) {
                best = distance;
                nearest = geography;
            }
        }
    }
    // Opens on the level that lists the nearest object. If that object has no parent, or the
    // system has no indexed geography, the root level is used.
    m_p_parent = nearest ? ParentOf(*nearest) : nullptr;
    if (!m_p_parent) {
        m_p_parent = Geography(0);
    }
    BuildChildList();
    m_highlighted_child = PlaceOfChild(nearest);
    SystemHints();
    FocusChild();
    // Must follow FocusChild, which sets the targets. Copying them makes the map open already in
    // place instead of starting from an earlier view.
    m_system_zoom = m_system_zoom_target;
    std::copy(m_system_centre_target, m_system_centre_target + 3, m_system_centre);
    m_fade_in = 0;
}

void qcHUDStarmap::Close()
{
    // SetHints replaced the panel's key while the map was in use, so it is put back here.
    if (qcHUDMenuPanel* node = PanelNode()) {
        node->SetKey("hud_menu_map");
    }
}

// ---- Input ----

void qcHUDStarmap::Input(unsigned command)
{
    // With no system to show, cancel is the one command still answered, so the player can get out.
    if (!m_p_system) {
        if (command == qcHUD::CMD_MenuCancel) {
            qiHUDElement::PlayAudioCue(AC_ValidInput);
            Back();
        }
        return;
    }
    switch (m_state) {
    case S_Cluster: ClusterInput(command); break;
    case S_System: SystemInput(command); break;
    case S_Destination: DestinationInput(command); break;
    // The zooming states come here and accept nothing but cancel, so no command can change the
    // lists halfway through a transition.
    default:
        if (command == qcHUD::CMD_MenuCancel) {
            qiHUDElement::PlayAudioCue(AC_ValidInput);
            Back();
        }
        break;
    }
}

void qcHUDStarmap::ClusterInput(unsigned command)
{
    const unsigned count = m_systems.Count();
    switch (command) {
    case qcHUD::CMD_MenuUp:
        if (m_highlighted_system < count) {
            qiHUDElement::PlayAudioCue(AC_ValidInput);
            EnterSystem(*m_systems[m_highlighted_system]);
            // EnterSystem has just set the system state and its hints, so clearing the hints and
            // setting the zooming state have to come after it.
            ClearHints();
            m_state = S_ZoomingIn;
            // Takes the target from 5 down to 0.005. The return matters too, as FocusSystem below
            // would set it back to 5.
            m_cluster_zoom_target *= 0.001f;
            return;
        }
        // With nothing highlighted, up is refused in the same way as down, which has no wider view
        // to go to.
        [[fallthrough]];
    case qcHUD::CMD_MenuDown: qiHUDElement::PlayAudioCue(AC_InvalidInput); break;
    case qcHUD::CMD_MenuLeft:
    case qcHUD::CMD_MenuRight:
        if (count == 0) {
            return;
        }
        m_highlighted_system = Wrapped(m_highlighted_system, count, command == qcHUD::CMD_MenuRight);
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        break;
    case qcHUD::CMD_MenuSelect: break;
    case qcHUD::CMD_MenuCancel:
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        Back();
        return;
    default: return;
    }
    ClusterHints();
    FocusSystem();
}

void qcHUDStarmap::SystemInput(unsigned command)
{
    qcGeography* g = HighlightedGeography();
    switch (command) {
    case qcHUD::CMD_MenuUp:
        // HasJumpDestinations turns down whatever CanZoomInto accepts, so the order of these two
        // tests does not change the outcome.
        if (g && HasJumpDestinations(*g)) {
            qiHUDElement::PlayAudioCue(AC_ValidInput);
            EnterDestinationChoice();
            return;
        }
        if (g && CanZoomInto(*g)) {
            m_p_parent = g;
            BuildChildList();
            // Place 0 is the object just entered, since BuildChildList puts a parent other than
            // the root at the front.
            m_highlighted_child = 0;
            qiHUDElement::PlayAudioCue(AC_ValidInput);
        } else {
            qiHUDElement::PlayAudioCue(AC_InvalidInput);
        }
        break;
    case qcHUD::CMD_MenuDown:
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        ZoomOutOfSystem();
        // The map has left for the cluster. Going on would bring back the system hints and
        // overwrite the zoom target that carries the transition.
        if (m_state != S_System) {
            return;
        }
        break;
    case qcHUD::CMD_MenuLeft:
    case qcHUD::CMD_MenuRight:
        if (m_children.Count() == 0) {
            return;
        }
        m_highlighted_child = Wrapped(m_highlighted_child, m_children.Count(), command == qcHUD::CMD_MenuRight);
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        break;
    case qcHUD::CMD_MenuSelect: SelectChild(); return;
    case qcHUD::CMD_MenuCancel:
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        Back();
        return;
    default: return;
    }
    SystemHints();
    FocusChild();
}

// At the settled root the map goes back to the cluster; anywhere else it
// moves up one level (the root has nowhere to go).
void qcHUDStarmap::ZoomOutOfSystem()
{
    if (IsRoot(m_p_parent)) {
        // An exact comparison: while the zoom is still on its way to the target, the request is
        // dropped without a change of view.
        if (m_system_zoom == m_system_zoom_target) {
            BackToCluster();
            ClearHints();
            // BackToCluster sets the cluster state and its hints, so the zooming state has to be
            // set after that call.
            m_state = S_ZoomingOut;
            // The opposite of EnterSystem's start: a target of 1200 becomes 1200000, so the system
            // shrinks away.
            m_system_zoom_target *= 1000;
        }
        return;
    }
    qcGeography* old_parent = m_p_parent;
    qcGeography* parent = old_parent ? ParentOf(*old_parent) : nullptr;
    if (!parent) {
        return;
    }
    m_p_parent = parent;
    BuildChildList();
    // Highlights the level just left, so the player keeps their place. If it is hidden on the map,
    // place 0 is used.
    m_highlighted_child = PlaceOfChild(old_parent);
}

void qcHUDStarmap::DestinationInput(unsigned command)
{
    const unsigned count = m_destinations.Count();
    switch (command) {
    case qcHUD::CMD_MenuDown:
        m_state = S_System;
        SystemHints();
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        break;
    case qcHUD::CMD_MenuLeft:
    case qcHUD::CMD_MenuRight:
        if (count == 0) {
            return;
        }
        m_highlighted_destination = Wrapped(m_highlighted_destination, count, command == qcHUD::CMD_MenuRight);
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        DestinationHints();
        break;
    case qcHUD::CMD_MenuSelect:
        if (m_p_examined && m_highlighted_destination < count) {
            m_p_examined->SetDestination(static_cast<int>(m_destinations[m_highlighted_destination].m_index));
            if (qcPlayerContactList* list = qcPlayerContactList::Instance()) {
                // The target is the near point, where the jump begins. The chosen far point is
                // only recorded as its destination.
                list->SetUserNavTarget(m_p_examined->ID());
            }
            if (qcHUD* hud = Owner()) {
                hud->CloseMenu();
            }
            qiHUDElement::PlayAudioCue(AC_TargetChanged);
        }
        break;
    case qcHUD::CMD_MenuCancel:
        Back();
        qiHUDElement::PlayAudioCue(AC_ValidInput);
        break;
    case qcHUD::CMD_MenuUp: DestinationHints(); break;
    default: break;
    }
}

// Shows a system from its root. The steps depend on one another: the index gives the root, the
// root gives the child list, and the hints and focus read that list.
void qcHUDStarmap::EnterSystem(qcSolarSystem& system)
{
    m_state = S_System;
    m_p_system = &system;
    BuildGeographyIndex();
    m_p_parent = Geography(0);
    BuildChildList();
    m_highlighted_child = 0;
    SystemHints();
    FocusChild();
    // Starts a thousand times wider than the target, so the view closes in. The centre is set at
    // once and does not travel.
    m_system_zoom = m_system_zoom_target * 1000;
    std::copy(m_system_centre_target, m_system_centre_target + 3, m_system_centre);
}

void qcHUDStarmap::BackToCluster()
{
    m_state = S_Cluster;
    BuildClusterLists();
    // Place 0 stands if the system is not listed, as with capsule space, which BuildClusterLists
    // leaves out.
    m_highlighted_system = 0;
    for (unsigned i = 0; i < m_systems.Count(); ++i) {
        if (m_systems[i] == m_p_system) {
            m_highlighted_system = i;
            break;
        }
    }
    ClusterHints();
    FocusSystem();
    // FocusSystem has set the target to 5, so the cluster view starts at 0.005 and grows from
    // there.
    m_cluster_zoom = m_cluster_zoom_target * 0.001f;
    std::copy(m_cluster_centre_target, m_cluster_centre_target + 3, m_cluster_centre);
}

void qcHUDStarmap::EnterDestinationChoice()
{
    m_state = S_Destination;
    m_p_examined = dynamic_cast<qcLagrangePointWaypoint*>(HighlightedGeography());
    m_destinations.Clear(false);
    if (m_p_examined) {
        const KcCompactArray<qcLagrangePointWaypoint*>& all = m_p_examined->Destinations();
        for (unsigned i = 0; i < all.Count(); ++i) {
            if (all[i] && all[i]->IsKnown()) {
                // Keeps the place in the point's full list, because SetDestination is given that
                // and not the place among the known ones. If entry 0 is unknown and entry 1 known,
                // the first choice carries index 1.
                m_destinations.Add(sDestination{all[i], i});
            }
        }
    }
    m_highlighted_destination = 0;
    DestinationHints();
}

void qcHUDStarmap::SelectChild()
{
    qcGeography* g = HighlightedGeography();
    if (!g) {
        return;
    }
    if (qcPlayerContactList* list = qcPlayerContactList::Instance()) {
        list->SetUserNavTarget(g->ID());
    }
    if (qcHUD* hud = Owner()) {
        hud->CloseMenu();
    }
    qiHUDElement::PlayAudioCue(AC_TargetChanged);
}

// ---- Mouse ----

bool qcHUDStarmap::MouseFromCentre(float& x, float& y) const
{
    // Without a HUD, x and y are left as they were, so the caller has to check the result before
    // using them.
    const qcHUD* hud = Owner();
    if (!hud) {
        return false;
    }
    x = static_cast<float>(hud->Mouse().m_x) - hud->ScreenWidth() / 2;
    y = static_cast<float>(hud->Mouse().m_y) - hud->ScreenHeight() / 2;
    return true;
}

void qcHUDStarmap::OnLeftClick(const int* position)
{
    const qcHUD* hud = Owner();
    if (!position || !hud || !m_p_system) {
        return;
    }
    const float x = static_cast<float>(position[0]) - hud->ScreenWidth() / 2;
    const float y = static_cast<float>(position[1]) - hud->ScreenHeight() / 2;
    // Clicks are ignored during the zooming states and in the destination choice.
    if (m_state == S_System) {
        ClickSystemView(x, y);
    } else if (m_state == S_Cluster) {
        ClickClusterView(x, y);
    }
}

void qcHUDStarmap::OnRightClick(const int*)
{
    // Acts as the down key in every state: up a level in the system view, back out of the
    // destination choice, refused in the cluster view.
    Input(qcHUD::CMD_MenuDown);
}

// A click enters an object that can be zoomed into, selects one that is already highlighted, and
// otherwise highlights the object in its own parent's list. A plain object therefore takes two
// clicks to become the nav target.
void qcHUDStarmap::ClickSystemView(float x, float y)
{
    const int hit = EntryUnderMouse(x, y);
    if (hit < 0) {
        qiHUDElement::PlayAudioCue(AC_InvalidInput);
        return;
    }
    qcGeography* object = m_draw_list[static_cast<unsigned>(hit)].m_p_object;
    if (CanZoomInto(*object)) {
        m_p_parent = object;
        BuildChildList();
        m_highlighted_child = 0;
    } else if (object == HighlightedGeography()) {
        // SelectChild closes the menu and plays its own sound, so the shared ending below is
        // skipped.
        SelectChild();
        return;
    } else {
        qcGeography* parent = ParentOf(*object);
        if (!parent) {
            qiHUDElement::PlayAudioCue(AC_InvalidInput);
            return;
        }
        m_p_parent = parent;
        BuildChildList();
        m_highlighted_child = PlaceOfChild(object);
    }
    qiHUDElement::PlayAudioCue(AC_ValidInput);
    SystemHints();
    FocusChild();
}

void qcHUDStarmap::ClickClusterView(float x, float y)
{
    const int hit = SystemUnderMouse(x, y);
    if (hit < 0) {
        qiHUDElement::PlayAudioCue(AC_InvalidInput);
        return;
    }
    // A second click on the highlighted system enters it by the same path as the up key.
    if (static_cast<unsigned>(hit) == m_highlighted_system) {
        ClusterInput(qcHUD::CMD_MenuUp);
        return;
    }
    m_highlighted_system = static_cast<unsigned>(hit);
    FocusSystem();
    ClusterHints();
    qiHUDElement::PlayAudioCue(AC_ValidInput);
}

// ---- Lists ----

void qcHUDStarmap::BuildClusterLists()
{
    m_systems.Clear(false);
    m_system_icons.Clear(false);
    m_connections.Clear(false);
    const qcCluster* cluster = qcCluster::Instance();
    if (!cluster) {
        return;
    }
    const qcSolarSystem* capsule = cluster->CapsuleSpaceSystem();
    qcSolarSystem* active = cluster->ActiveSystem();
    // The active system comes first in the list, and the test in the loop below keeps it from
    // being added twice.
    if (active && active != capsule) {
        m_systems.Add(active);
    }
    for (qcSolarSystem* system : cluster->InactiveSystems()) {
        if (system && system != capsule && system != active) {
            m_systems.Add(system);
        }
    }
    const KcSet<KcString>& visited = qiSavedGeography::Current().SystemsVisited();
    KcSet<const qcSolarSystem*> connected;
    for (unsigned i = 0; i < m_systems.Count(); ++i) {
        cluster->DirectConnections(*m_systems[i], connected);
        // Starting past i looks at each pair once, so a connection yields one line and not two.
        for (unsigned j = i + 1; j < m_systems.Count(); ++j) {
            if (!connected.Contains(m_systems[j])) {
                continue;
            }
            sConnection line{};
            const KcGenericVector<float>& from = m_systems[i]->ClusterMapCoords();
            const KcGenericVector<float>& to = m_systems[j]->ClusterMapCoords();
            line.m_from[0] = from.x, line.m_from[1] = from.y, line.m_from[2] = from.z;
            line.m_to[0] = to.x, line.m_to[1] = to.y, line.m_to[2] = to.z;
            // Brightness belongs to each end, so a line from a visited system to an unvisited one
            // goes from 1.0 to 0.3.
            line.m_from_brightness = visited.Contains(m_systems[i]->Name()) ? 1.0f : 0.3f;
            line.m_to_brightness = visited.Contains(m_systems[j]->Name()) ? 1.0f : 0.3f;
            m_connections.Add(line);
        }
    }
    m_system_names.SetSize(m_systems.Count());
    for (unsigned i = 0; i < m_systems.Count(); ++i) {
        m_system_names[i] = KcLocalisedText::Instance().Field(m_systems[i]->Name(), 0);
    }
    for (const qcSolarSystem* system : m_systems) {
        const KcGenericVector<float>& at = system->ClusterMapCoords();
        unsigned ends = 0;
        for (const sConnection& line : m_connections) {
            // Exact float comparison works because the line ends were copied unchanged from these
            // same coordinates. The connections must be complete before this count.
            ends += line.m_from[0] == at.x && line.m_from[1] == at.y && line.m_from[2] == at.z;
            ends += line.m_to[0] == at.x && line.m_to[1] == at.y && line.m_to[2] == at.z;
        }
        // A system with two connections gets icon 57, one with three gets 55.
        m_system_icons.Add(ends < 3 ? 57 : 55);
    }
}

// Indexes past the system's geography count are damaged data and left out,
// so the index stays as small as the system.
void qcHUDStarmap::BuildGeographyIndex()
{
    m_geography.Clear(false);
    m_links.Clear(false);
    m_system_extent = 0;
    if (!m_p_system) {
        return;
    }
    unsigned count = 0;
    for (KcCompactArrayIterator<KiSim*> it = m_p_system->Sims(); !it.IsDone(); it.Next()) {
        // This first pass only counts, so that the index can be sized before the second pass fills
        // it.
        count += dynamic_cast<qcGeography*>(it.Current()) != nullptr;
    }
    m_geography.SetSize(count);
    m_names.SetSize(count);
    // Slots that no object claims stay null, so code that walks the index has to test each entry.
    std::fill(m_geography.begin(), m_geography.end(), nullptr);
    for (KcCompactArrayIterator<KiSim*> it = m_p_system->Sims(); !it.IsDone(); it.Next()) {
        auto* geography = dynamic_cast<qcGeography*>(it.Current());
        const int index = geography ? geography->GeographyIndex() : -1;
        if (index < 0 || static_cast<unsigned>(index) >= count) {
            continue;
        }
        // When two objects carry the same index, the later one takes the slot.
        m_geography[static_cast<unsigned>(index)] = geography;
        m_names[static_cast<unsigned>(index)] = KcLocalisedText::Instance().Field(geography->Name(), 0);
        // Measured from the system's origin. FocusChild uses it to frame the whole system at the
        // root level.
        m_system_extent = std::max(m_system_extent, static_cast<float>(geography->Position().Length()));
    }
    BuildLinks();
}

// Each connection once, either way round, where it first comes.
void qcHUDStarmap::BuildLinks()
{
    std::unordered_set<sLinkEnds, sLinkEnds::cHash> listed;
    for (qcGeography* geography : m_geography) {
        auto* point = dynamic_cast<qcLagrangePointWaypoint*>(geography);
        // A hidden point starts no link, but it can still be the far end of one that starts at a
        // visible point.
        if (!point || !point->IsVisibleOnMap()) {
            continue;
        }
        for (qcLagrangePointWaypoint* destination : point->Destinations()) {
            if (destination && listed.insert(sLinkEnds(point, destination)).second) {
                m_links.Add(sLink{point, destination});
            }
        }
    }
}

// Lists the parent itself first, unless it is the root, followed by its visible children. The
// highlight is not touched, so callers set it afterwards, and the order by distance comes only
// with FocusChild.
void qcHUDStarmap::BuildChildList()
{
    m_children.Clear(false);
    if (!m_p_parent) {
        return;
    }
    if (!IsRoot(m_p_parent)) {
        m_children.Add(m_p_parent);
    }
    for (qcGeography* geography : m_geography) {
        if (geography && geography != m_p_parent && geography->IsVisibleOnMap() &&
            geography->GeographyParentIndex() == m_p_parent->GeographyIndex()) {
            m_children.Add(geography);
        }
    }
}

// The autopilot's way to its target: entry and exit points jump by jump,
// each exit the start of the next request. A route that comes back to a
// point, or takes more steps than the cluster has points, is cut there.
void qcHUDStarmap::BuildRoute()
{
    m_route.Clear(false);
    qcShip* ship = qiHUDElement::PlayerShip();
    const qcCluster* cluster = qcCluster::Instance();
    auto* pilot = ship ? dynamic_cast<qcAIPilot*>(ship->AIPilot()) : nullptr;
    // The order's own target: a jump stage or a detour is only on the way.
    const qcAITarget::cData* order = pilot ? &pilot->Target().Data() : nullptr;
    // The route is drawn only to a geography; an order without a sim, or with a sim of another
    // kind, leaves it empty.
    auto* target =
        order && order->IsFlagSet(qcAITarget::cData::F_Sim) ? KObjectCast<qcGeography>(order->TargetSim()) : nullptr;
    if (!target || !cluster) {
        return;
    }
    const auto points_of = [cluster](const qcSolarSystem* system) {
        const qcCluster::tRoute* list = cluster->LagrangePoints(system);
        return list ? list->Count() : 0u;
    };
    unsigned points = points_of(cluster->ActiveSystem());
    for (const qcSolarSystem* system : cluster->InactiveSystems()) {
        points += points_of(system);
    }
    const qiSim* start = ship;
    for (unsigned step = 0; step < points; ++step) {
        qcLagrangePointWaypoint* entry = nullptr;
        qcLagrangePointWaypoint* exit = nullptr;
        if (!cluster->GetLPointRoute(start, target, entry, exit, false)) {
            // A failed request drops the jumps gathered so far, so no partial route is shown.
            m_route.Clear(false);
            return;
        }
        const auto listed = [&](const qiSim* sim) {
            return std::find(m_route.begin(), m_route.end(), sim) != m_route.end();
        };
        // A request that succeeds without an entry and an exit needs no further jump. An entry
        // equal to the start is the exit just added, so it does not count as a loop.
        if (!entry || !exit || listed(exit) || (entry != start && listed(entry))) {
            break;
        }
        // Jumps A to B and B to C give A, B, C and then the target, with B listed once.
        if (entry != start) {
            m_route.Add(entry);
        }
        m_route.Add(exit);
        start = exit;
    }
    m_route.Add(target);
}

// Negative and too large indexes give null, so a parent index can be passed in unchecked.
qcGeography* qcHUDStarmap::Geography(int index) const
{
    return index >= 0 && static_cast<unsigned>(index) < m_geography.Count() ? m_geography[static_cast<unsigned>(index)]
                                                                            : nullptr;
}

qcGeography* qcHUDStarmap::ParentOf(const qcGeography& geography) const
{
    qcGeography* parent = Geography(geography.GeographyParentIndex());
    // An object that names itself as its parent is treated as having none, which ends a climb
    // there.
    return parent != &geography ? parent : nullptr;
}

bool qcHUDStarmap::IsRoot(const qcGeography* geography) const
{
    // Index 0 is the root. The first test keeps a null parent from matching an empty slot 0.
    return geography && geography == Geography(0);
}

bool qcHUDStarmap::HasChildren(const qcGeography& geography) const
{
    return std::any_of(m_geography.begin(), m_geography.end(), [&](const qcGeography* other) {
        // Visibility is not tested, so an object whose children are all hidden still counts as
        // having some.
        return other && other != &geography && other->GeographyParentIndex() == geography.GeographyIndex();
    });
}

// Climbs at most as many steps as there are objects, so a loop of parents
// in a damaged map ends.
bool qcHUDStarmap::IsBelow(const qcGeography& geography, const qcGeography& ancestor) const
{
    const qcGeography* at = ParentOf(geography);
    for (unsigned steps = 0; at && steps < m_geography.Count(); ++steps) {
        if (at == &ancestor) {
            return true;
        }
        at = ParentOf(*at);
    }
    return false;
}

bool qcHUDStarmap::CanZoomInto(const qcGeography& geography) const
{
    // Below the root, place 0 is the parent already entered, and zooming into it would lead
    // nowhere. At the root level place 0 is an ordinary child.
    return HasChildren(geography) && (m_highlighted_child != 0 || IsRoot(m_p_parent));
}

bool qcHUDStarmap::HasJumpDestinations(const qcGeography& geography) const
{
    const auto* point = dynamic_cast<const qcLagrangePointWaypoint*>(&geography);
    const qcShip* ship = qiHUDElement::PlayerShip();
    // The point must be in the ship's own world. The zoom test gives zooming in priority for a
    // point that has children.
    if (!point || !ship || point->World() != ship->World() || CanZoomInto(geography)) {
        return false;
    }
    const KcCompactArray<qcLagrangePointWaypoint*>& all = point->Destinations();
    // The same test as the filter in EnterDestinationChoice, so that the choice opens with at
    // least one entry.
    return std::any_of(all.begin(), all.end(), [](const qcLagrangePointWaypoint* d) { return d && d->IsKnown(); });
}

qcGeography* qcHUDStarmap::HighlightedGeography() const
{
    return m_highlighted_child < m_children.Count() ? m_children[m_highlighted_child] : nullptr;
}

unsigned qcHUDStarmap::PlaceOfChild(const qcGeography* geography) const
{
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        if (m_children[i] == geography) {
            return i;
        }
    }
    // Zero also stands for not found, which gives callers a usable highlight when the object is
    // hidden.
    return 0;
}

// The children's order: nearer first, and among near ties the smaller angle.
// It is not transitive (near ties chain), which a library sort may not be
// given; a stable merge of it gives what insertion gives wherever it orders
// the list consistently, and never leaves the list.
void qcHUDStarmap::SortChildren()
{
    const qcGeography* p = m_p_parent;
    if (!p) {
        return;
    }
    m_child_keys.SetSize(m_children.Count());
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        const KiSim::tPosition& at = m_children[i]->Position();
        // The parent in its own list gets distance 0 and angle 0, so a child within the tie
        // distance and at a negative angle sorts ahead of it.
        m_child_keys[i] = sChildKey{HorizontalDistance(*m_children[i], *p),
                                    std::atan2(at.z - p->Position().z, at.x - p->Position().x), m_children[i]};
    }
    MergeSort(m_child_keys, m_key_scratch);
    for (unsigned i = 0; i < m_children.Count(); ++i) {
        // Objects change places here while the highlight index does not, so FocusChild has to look
        // the highlighted one up again.
        m_children[i] = m_child_keys[i].m_p_child;
    }
}

// ---- Hints and focus ----

void qcHUDStarmap::SetHints(qcHUDMenuNode* up, qcHUDMenuNode* down, qcHUDMenuNode* left, qcHUDMenuNode* right,
                            qcHUDMenuNode* select)
{
    qcHUDMenuPanel* node = PanelNode();
    if (!node) {
        return;
    }
    // The place in this array is the panel's slot number, so the order is fixed. A null entry
    // leaves that direction without a hint.
    qcHUDMenuNode* const slots[] = {up, down, left, right, select};
    for (unsigned slot = 0; slot < 5; ++slot) {
        node->SetNeighbour(slot, slots[slot]);
    }
    node->SetKey("");
}

void qcHUDStarmap::ClusterHints()
{
    SetHints(m_hints[H_ZoomIn].Get(), nullptr, m_hints[H_Previous].Get(), m_hints[H_Next].Get(), nullptr);
}

void qcHUDStarmap::SystemHints()
{
    const qcGeography* g = HighlightedGeography();
    qcHUDMenuNode* up = nullptr;
    // Makes the same tests in the same order as the up command in SystemInput, so the hint shows
    // what the key will do.
    if (g && HasJumpDestinations(*g)) {
        up = m_hints[H_JumpDestination].Get();
    } else if (g && CanZoomInto(*g)) {
        up = m_hints[H_ZoomIn].Get();
    }
    // With a single child, left and right would wrap back to it, so their hints are left out.
    const bool several = m_children.Count() > 1;
    SetHints(up, m_hints[H_ZoomOut].Get(), several ? m_hints[H_Previous].Get() : nullptr,
             several ? m_hints[H_Next].Get() : nullptr, m_hints[H_Select].Get());
}

void qcHUDStarmap::DestinationHints()
{
    // The cancel hint sits in the down slot because down returns to the system view.
    SetHints(nullptr, m_hints[H_Cancel].Get(), m_hints[H_Previous].Get(), m_hints[H_Next].Get(), nullptr);
}

void qcHUDStarmap::FocusSystem()
{
    if (m_highlighted_system < m_systems.Count()) {
        const KcGenericVector<float>& at = m_systems[m_highlighted_system]->ClusterMapCoords();
        m_cluster_centre_target[0] = at.x;
        m_cluster_centre_target[1] = at.y;
        m_cluster_centre_target[2] = 0;
    }
    // Set even when no system is highlighted, and undoes the shrunken target left by a zoom into a
    // system.
    m_cluster_zoom_target = focused_cluster_zoom;
}

void qcHUDStarmap::FocusChild()
{
    qcGeography* s = HighlightedGeography();
    const qcGeography* p = m_p_parent;
    if (!s || !p) {
        return;
    }
    double extent = 0;
    if (IsRoot(p)) {
        // At the root level the whole system is framed, whichever child is highlighted.
        extent = m_system_extent;
    } else if (s == p && HasChildren(*p)) {
        // With the parent itself highlighted, the view reaches to its nearest child. HasChildren
        // has made sure that at least one object replaces this starting value.
        extent = std::numeric_limits<double>::max();
        for (const qcGeography* other : m_geography) {
            if (other && other != p && other->GeographyParentIndex() == p->GeographyIndex()) {
                extent = std::min(extent, HorizontalDistance(*other, *p));
            }
        }
    } else {
        // Otherwise the view reaches from the object to its parent, or further if something below
        // the object lies further out. At 5000 from the parent with a child 8000 out, the zoom is
        // 8000 * 1.2 = 9600.
        extent = HorizontalDistance(*s, *p);
        for (const qcGeography* other : m_geography) {
            if (other && IsBelow(*other, *s)) {
                extent = std::max(extent, HorizontalDistance(*other, *s));
            }
        }
    }
    m_system_zoom_target = std::max(extent, least_system_zoom) * 1.2;
    m_system_centre_target[0] = s->Position().x;
    m_system_centre_target[1] = s->Position().z;
    m_system_centre_target[2] = 0;
    SortChildren();
    // Sorting may have moved the object, so the highlight is found again by pointer, not by its
    // old place.
    m_highlighted_child = PlaceOfChild(s);
}
