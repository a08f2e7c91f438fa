/*
 * Draws the state of a loadout as a table of text lines over a black background, for debugging.
 * RenderLoadoutDebugInfo formats each block and passes its lines to a small draw function, which
 * sends them to RenderDebugLine with a shared y. Each line drawn moves that y down, so the order
 * of the calls is the layout. The helpers before it shorten names, look up the cargo and lay out
 * lists, and take the draw function as a parameter so that they need not know the position.
 */
#include <algorithm>

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/systems/MountPoint.h"

namespace
{
typedef KcGraphicsEngine E;

constexpr float table_x = 260;
constexpr unsigned line_height = 9;
// Line n, counted from 0, is drawn at 30 + 9n, so the third is at 48.
constexpr unsigned first_line_y = 30;
constexpr unsigned kept_characters = 27;

// Long template names lose their front, which says least.
KcString Shortened(const KcString& name)
{
    // The three dots are added even to a short name, and an empty one becomes just "...". With 27
    // characters kept, the result is at most 30 long and fits the %-30s columns.
    return "..." + name.Right(std::min(name.Length(), kept_characters));
}

KcString ShortenedIfAny(const KcString& name)
{
    // An empty name stays blank here, so a missing template isn't shown as "...".
    return name.IsEmpty() ? name : Shortened(name);
}

KcString AfterLastSlash(const KcString& url)
{
    const int slash = url.ReverseFind('/');
    // For "a/b/c" the slash is at 3 and the length is 5, so the last 1 character is kept. Without
    // a slash the whole text is returned.
    return slash < 0 ? url : url.Right(url.Length() - static_cast<unsigned>(slash) - 1);
}

KcString CarriedCargoName(int type)
{
    const qcInventory* inventory = qcInventory::Instance();
    // A type of -1 means no cargo and isn't looked up. That, a missing inventory and an unknown
    // type all give an empty name.
    const qcCargo* cargo = inventory && type != -1 ? inventory->FindCargoType(type) : nullptr;
    return cargo ? cargo->Name() : KcString();
}

// Each block opens with an empty line and its heading.
template<class F>
void Heading(const char* heading, F&& draw)
{
    draw(KcString());
    draw(KcString(heading));
}

void BlackBackground(E& engine)
{
    engine.SetPixelState();
    engine.SetTextureImage(nullptr);
    engine.SetLineWidth(1);
    engine.SetLineFadeWidth(0);
    engine.SetColour(0, 0, 0);
    engine.DrawFilledRect(255, 0, 1500, 600);
    engine.DrawFilledRect(255, 600, 775, 1000);
}

// A line per index whose list is not empty: the index, then every item.
template<class T, class F, class I>
void IndexedLists(const KcArray<KcList<T>>& lists, F&& draw, I&& item)
{
    for (unsigned i = 0; i < lists.Count(); ++i) {
        if (lists[i].Count() == 0) {
            continue;
        }
        KcString line;
        // The index is printed because skipped empty lists leave gaps in the numbering.
        line.Format("%2u: ", i);
        for (const T& entry : lists[i]) {
            item(line, entry);
        }
        draw(line);
    }
}

// The two fighters' templates side by side: the cannons, then the magazines.
template<class F>
void FighterTemplates(const KcINIFile (&fighters)[2], F&& draw)
{
    const auto pair = [&fighters](unsigned index) {
        KcString line;
        // The shortened names are temporaries that last until the end of this statement; keeping
        // their CString pointers in variables would leave them dangling.
        line.Format("%-30s %-30s",
                    ShortenedIfAny(fighters[0].NumberedString("Subsims", "template", index, "")).CString(),
                    ShortenedIfAny(fighters[1].NumberedString("Subsims", "template", index, "")).CString());
        return line;
    };
    draw(pair(qcLoadout::m_turret_fighter_cannon_index));
    // The larger count is used so that the longer template is shown to its end. With 6 and 8
    // entries, the first fighter's column is blank for the last two rows.
    const unsigned count =
        std::max(fighters[0].CountNumber("Subsims", "template"), fighters[1].CountNumber("Subsims", "template"));
    for (unsigned i = qcLoadout::m_turret_fighter_num_subsims; i < count; ++i) {
        draw(pair(i));
    }
}
}  // namespace

void qcLoadout::RenderLoadoutDebugInfo() const
{
    E& engine = E::Instance();
    BlackBackground(engine);
    // BlackBackground leaves the drawing colour black, so it must be changed before the text is
    // drawn.
    engine.SetColour(1, 1, 1);
    unsigned y = first_line_y;
    // Capturing y by reference is what lets lines drawn inside the helpers move the position for
    // those that follow.
    const auto draw = [this, &y](const KcString& text) { RenderDebugLine(text, y); };

    KcString line;
    line.Format("SHIP:            %s", KcLocalisedText::Instance().Field(ShipName(m_ship), 0).CString());
    draw(line);
    // The cargo's name is already its display text.
    line.Format("CARGO:           %s[%d]", CarriedCargoName(m_cargo).CString(), m_cargo);
    draw(line);
    line.Format("REMOTE FIGHTER:  %d", m_remote_fighter_mounted ? 1 : 0);
    draw(line);
    line.Format("WEAPON LINKING:  %d", m_salvo_fire);
    draw(line);
    draw(KcString());

    const tSubsims& template_subsims = m_template_subsims[m_ship];
    for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
        // The template may list fewer systems than are fitted, and an entry need not be a mount
        // point; the name column is then blank.
        const qcMountPoint* mount =
            i < template_subsims.Count() ? KObjectCast<qcMountPoint>(template_subsims[i]) : nullptr;
        // A place with nothing fitted shows as "...", since Shortened is used directly.
        const KcString fitted = Shortened(m_fitted_subsims[i] ? m_fitted_subsims[i]->TemplateName() : KcString());
        line.Format("%2u %-20s %-20s %-30s %-30s", i, mount ? mount->LocalisedMountPointName().CString() : "",
                    m_loadout_template.NumberedString("Subsims", "null", i, "").CString(), fitted.CString(),
                    fitted.CString());
        draw(line);
    }

    Heading("SUBSIM MODIFIERS", draw);
    IndexedLists(m_system_upgrades, draw, [](KcString& text, const KcString& upgrade) {
        text.AppendFormat("%s, ", AfterLastSlash(upgrade).CString());
    });
    Heading("LAUNCHER MAGAZINES", draw);
    IndexedLists(m_launcher_magazines, draw, [](KcString& text, int magazine) { text.AppendFormat("%2d ", magazine); });
    Heading("PYLON MOUNTPOINTS", draw);
    for (int pylon : m_pylon_mountpoints) {
        line.Format("%d", pylon);
        draw(line);
    }
    Heading("TURRET FIGHTERS", draw);
    line.Format("Fighter 1 present: %d          Fighter 2 present: %d", m_turret_fighter_present[0] ? 1 : 0,
                m_turret_fighter_present[1] ? 1 : 0);
    draw(line);
    FighterTemplates(m_turret_fighter_templates, draw);
    Heading("SUBSIM AVATARS", draw);
    for (unsigned i = 0; i < m_subsim_avatars.Count(); ++i) {
        if (!m_subsim_avatars[i].IsEmpty()) {
            line.Format("%2u: %s", i, m_subsim_avatars[i].CString());
            draw(line);
        }
    }
    Heading("CPU PROGRAMS", draw);
    for (const KcString& program : m_programs) {
        draw(program);
    }
    Heading("SHIP UPGRADES", draw);
    for (const KcString& upgrade : m_loadout_template.StringKeys("Modifiers", "template")) {
        draw(upgrade);
    }
    draw(KcString());
}

void qcLoadout::RenderDebugLine(const KcString& text, unsigned& y) const
{
    // The text is drawn at the current y before y moves on, so on return y is where the next line
    // belongs. An empty text still takes up a line.
    E::Instance().DrawText(KcPoint<float>(table_x, static_cast<float>(y)), text, m_p_debug_font, E::AL_Left);
    y += line_height;
}
