// The ship's developer pages.
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "game/core/DebugFont.h"
#include "game/core/Ship.h"
#include "game/universe/Factions.h"

namespace
{
// Rows and columns both run to this count, so a full table has 25 * 25 = 625 dots.
constexpr QeAllegiance shown_allegiances = 25;
constexpr float header_x = 200;
constexpr float header_y = 60;
constexpr float header_step = 30;
constexpr float column_x = 50;
constexpr float column_y = 170;
constexpr float row_y = 220;
constexpr float row_name_x = 10;
constexpr float cell_step = 15;
constexpr float letter_step = 10;
constexpr float dot_offset = 5;
constexpr float dot_radius = 2;

// The brace lists below fill the fields by position, so their order must stay red, green, blue.
struct sColour
{
    float r, g, b;
};

// By feeling type, hate to love.
const sColour feeling_colours[] = {{1, 0, 0}, {0.5f, 0.5f, 0}, {0, 1, 0}, {0, 0.5f, 0.5f}, {0, 0, 1}};

// One character a line, downwards from the point.
void DisplayDownwardString(KcFont* font, float x, float y, const KcString& text)
{
    for (unsigned i = 0; i < text.Length(); ++i, y += letter_step)
        QDrawDebugText(font, x, y, text.Mid(i, 1));
}

KcString FactionName(qcFactions& factions, QeAllegiance allegiance)
{
    return KcLocalisedText::String(factions.FindFactionByAllegiance(allegiance)->Name());
}
}  // namespace

// Each row is a faction that feels and each column the one it feels about, as the green and red
// legend shows. Feelings need not be mutual, so the table may differ across its diagonal.
void qcShip::DrawFactionInfo(KcFont* font)
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetColour(0, 1, 0);
    QDrawDebugText(font, header_x, header_y, "Us");
    engine.SetColour(1, 1, 1);
    QDrawDebugText(font, header_x + header_step, header_y, "->");
    engine.SetColour(1, 0, 0);
    QDrawDebugText(font, header_x + 2 * header_step, header_y, "Them");
    qcFactions* factions = qcFactions::Instance();
    if (!factions)
        return;
    // Drawn in the red left over from the legend's last word, as the engine keeps its colour.
    for (QeAllegiance column = 0; column < shown_allegiances; ++column)
        DisplayDownwardString(font, column_x + column * cell_step, column_y, FactionName(*factions, column));
    for (QeAllegiance row = 0; row < shown_allegiances; ++row) {
        const float y = row_y + row * cell_step;
        const qcFaction* us = factions->FindFactionByAllegiance(row);
        // Set again for each row, because the dots of the row before changed the colour.
        engine.SetColour(0, 1, 0);
        QDrawDebugText(font, row_name_x, y, FactionName(*factions, row));
        for (QeAllegiance column = 0; column < shown_allegiances; ++column) {
            const unsigned them = factions->FindFactionByAllegiance(column)->FactionID();
            // The feeling type is the index, so feeling_colours needs one entry for each type, in
            // the order of the types.
            const sColour& colour = feeling_colours[qcFactions::FeelingType(us->Feeling(them))];
            engine.SetColour(colour.r, colour.g, colour.b);
            // Column 2 of row 1 lands at x = 50 + 30 + 5 = 85 and y = 220 + 15 + 5 = 240.
            engine.DrawFilledCircle(column_x + column * cell_step + dot_offset, y + dot_offset, dot_radius);
        }
    }
}

void qcShip::DrawOID(KcFont* font, const KcPoint<float>& point, unsigned id)
{
    const KcObject* object = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    // Stays as it is for id 0 and also for an id that finds no object.
    KcString text("None (0)");
    if (object)
        text.Format("%s - %s (%d)", static_cast<const char*>(object->Name()), object->ClassName(), id);
    KcGraphicsEngine::Instance().DrawText(point, text, font, KcGraphicsEngine::AL_Left);
}
