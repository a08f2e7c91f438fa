// The steering controller's developer text: its descriptions and its state,
// drawn line by line from a cursor.
#include <cmath>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Registry.h"
#include "game/ai/AIPilot.h"
#include "game/ai/AITarget.h"
#include "game/universe/LagrangePoint.h"

namespace
{
typedef qcAITarget::cData tData;
typedef qcAITargetData::sFlagLabel tLabel;

constexpr float left_margin = 10;
constexpr float line_step = 10;
constexpr float title_width = 150;
// Values start at 10 + 150 = 160, so vector components stand at 160, 300 and 440, and the fourth
// part of a quaternion at 580.
constexpr float component_step = 140;
constexpr float flag_column = 180;
// Right limit for flag items. Columns start at 10, 190, 370 and 550; a fifth at 730 would end at
// 910, beyond 800, so a line holds four.
constexpr float flag_line = 800;
constexpr float text_gap = 20;
constexpr float default_cell = 10;
constexpr float large_magnitude = 1000000;

// These bits belong to the controller's own m_flags, not to the flag words of the target data,
// whose tables are in qcAITargetData.
const tLabel state_labels[] = {{qcAITarget::F_PositionComplete, "PositionComplete"},
                               {qcAITarget::F_OrientationComplete, "OrientationComplete"},
                               {qcAITarget::F_LateralControl, "LateralControl"},
                               {qcAITarget::F_AngularControl, "AngularControl"},
                               {qcAITarget::F_SettingPitch, "SettingPitch"},
                               {qcAITarget::F_SettingYaw, "SettingYaw"},
                               {qcAITarget::F_Avoiding, "Avoiding"},
                               {qcAITarget::F_AvoidanceTarget, "AvoidanceTarget"},
                               {qcAITarget::F_PollLeadFinishJump, "PollLead.Finish.Jump"},
                               {qcAITarget::F_PollLPQueuing, "PollLPQueuing"},
                               {qcAITarget::F_PollWorldChange, "PollWorldChange"},
                               {qcAITarget::F_PollForJumping, "PollForJumping"},
                               {qcAITarget::F_JumpLeadFrame1, "JumpLead.Frame1"},
                               {qcAITarget::F_JumpLeadFrame2, "JumpLead.Frame2"},
                               {qcAITarget::F_LDS, "LDS"},
                               {qcAITarget::F_LDSTrolley, "LDS Trolley"},
                               {qcAITarget::F_VelocityMatched, "Vel.Matched"},
                               {qcAITarget::F_AssistedMode, "AssistedMode"},
                               {qcAITarget::F_InnerMarkerRadius, "InnerMarkerRadius"},
                               {qcAITarget::F_OuterMarkerRadius, "OuterMarkerRadius"},
                               {qcAITarget::F_SimWasCullable, "SimWasCullable"},
                               {qcAITarget::F_RequestAbortion, "RequestAbortion"}};
// The short form shows these only.
const tLabel short_state_labels[] = {{qcAITarget::F_AvoidanceTarget, "AvoidanceTarget"},
                                     {qcAITarget::F_LDS, "LDS"},
                                     {qcAITarget::F_LDSTrolley, "LDS Trolley"}};

// The cell of 'A' stands in for every character, so widths are exact only for a fixed-pitch font.
// Without a font or that glyph the default of 10 is used.
float CellWidth(KcFont* font)
{
    const KcGlyph* glyph = font ? font->GetGlyph('A') : nullptr;
    return glyph ? static_cast<float>(glyph->CharacterCell().Width()) : default_cell;
}

void Draw(KcFont* font, const KcPoint<float>& at, const KcString& text)
{
    KcGraphicsEngine::Instance().DrawText(at, text, font, KcGraphicsEngine::AL_Left);
}

KcString Marked(const char* label, bool set)
{
    KcString text;
    text.Format("%s [%c]", label, set ? '*' : ' ');
    return text;
}

// "[%c]%s" items a column apart, a new line before one would pass the
// line's width.
void DisplayFlags(KcFont* font, KcPoint<float>& cursor, unsigned flags, const tLabel* labels, unsigned count)
{
    // The empty title is there for its side effect of starting a new line. It also moves x to 160,
    // hence the reset to the margin. The 21 main labels take six lines, the ten extended ones
    // three.
    qcAITarget::DisplayTitle(font, cursor, KcString());
    cursor.x = left_margin;
    for (unsigned i = 0; i < count; ++i) {
        if (cursor.x + flag_column > flag_line) {
            cursor.x = left_margin;
            cursor.y += line_step;
        }
        KcString item;
        item.Format("[%c]%s", (flags & labels[i].m_flag) != 0 ? '*' : ' ', labels[i].m_label);
        Draw(font, cursor, item);
        cursor.x += flag_column;
    }
}

const char* TitleOf(const qcAITarget& steering, const tData& data)
{
    // Compares addresses, not contents: a copy of Data() with equal values would not be titled
    // Main. Callers must pass the controller's own object by reference.
    if (&data == &steering.Data())
        return "-=[ Main ]=-";
    // The capsule jump is tested first, so it gives the title if LDS avoidance is active as well.
    if (steering.IsCapsuleJumping())
        return "-=[ Capsule Jump ]=-";
    if (steering.IsLDSAvoiding())
        return "-=[ LDS Avoidance ]=-";
    return "-=[ Unknown Auxiliary Target ]=-";
}
}  // namespace

KcString qcAITarget::FloatToString(float value, char label)
{
    KcString text;
    // A zero label leaves the prefix out, and the number is then appended to an empty string.
    if (label)
        text.Format("%c : ", label);
    // Exponent form keeps large numbers short enough for their column: 999999 gives
    // "999999.00000", 1000000 gives "1.00000e+06". The absolute value is tested so that large
    // negative numbers switch too.
    text.AppendFormat(std::fabs(value) >= large_magnitude ? "%.5e" : "%.5f", static_cast<double>(value));
    return text;
}

void qcAITarget::DisplayTitle(KcFont* font, KcPoint<float>& cursor, const KcString& title)
{
    cursor.x = left_margin;
    // The line step comes before the drawing, so the cursor handed in marks the line above the
    // first row, and after a row y still points at that row. Values can then be added beside the
    // title.
    cursor.y += line_step;
    Draw(font, cursor, title);
    cursor.x += title_width;
}

void qcAITarget::DisplayText(KcFont* font, KcPoint<float>& cursor, const KcString& text)
{
    Draw(font, cursor, text);
    // Advances by the estimated text width plus a gap: "1.50000" at the default cell of 10 moves x
    // by 7 * 10 + 20 = 90. Vectors use fixed columns instead, so that their components line up
    // between rows.
    cursor.x += static_cast<float>(text.Length()) * CellWidth(font) + text_gap;
}

void qcAITarget::DisplayVector(KcFont* font, KcPoint<float>& cursor, const KcGenericVector<float>& v,
                               const char* labels)
{
    // Reads labels[0] to labels[2], so labels must hold at least three characters.
    for (unsigned i = 0; i < 3; ++i) {
        Draw(font, cursor, FloatToString(v[i], labels[i]));
        cursor.x += component_step;
    }
}

void qcAITarget::DisplayQuaternion(KcFont* font, KcPoint<float>& cursor, const KcGenericUnitQuaternion<float>& q)
{
    // The scalar part goes first; this order has to match the letters in labels.
    const float parts[] = {q.w, q.x, q.y, q.z};
    const char labels[] = "WXYZ";
    for (unsigned i = 0; i < 4; ++i) {
        Draw(font, cursor, FloatToString(parts[i], labels[i]));
        cursor.x += component_step;
    }
}

void qcAITarget::DisplayOID(KcFont* font, KcPoint<float>& cursor, unsigned id)
{
    // The object is looked up anew for each drawing because the id may no longer have one. Id 0
    // skips the lookup and shows as 0x0, which tells an unset id from a stale one that prints its
    // number.
    const KcObject* object = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    KcString text;
    if (object)
        text = qcAIPilot::ResolveName(object, false);
    else
        text.Format("(non-existant [ID: 0x%X])", id);
    DisplayText(font, cursor, text);
}

void qcAITarget::Debug(KcFont* font, KcPoint<float>& cursor, unsigned detail) const
{
    // Detail 0 draws the active data and the state in short form, and 1 draws both in full. From 2
    // on, m_data is drawn in full without the state, and only while an auxiliary target is in use;
    // otherwise a single line says there is none.
    if (detail >= 2) {
        if (IsAuxiliaryTarget())
            DebugData(font, cursor, m_data, TitleOf(*this, m_data), false);
        else
            DisplayTitle(font, cursor, "-=[ No auxiliary target ]=-");
        return;
    }
    const bool short_form = detail == 0;
    DebugData(font, cursor, ActiveData(), TitleOf(*this, ActiveData()), short_form);
    DebugState(font, cursor, short_form);
}

// Draws one target description, and the cursor ends on its last row. The short form takes 20 rows,
// which moves y by 200: eleven titled rows and nine of flags. The full form adds one more.
void qcAITarget::DebugData(KcFont* font, KcPoint<float>& cursor, const cData& data, const char* title,
                           bool short_form) const
{
    DisplayTitle(font, cursor, title);
    // The mark shows the flag, while the value beside it is drawn whether or not the flag is set.
    // A value with an empty mark is stored but not flagged as applying.
    DisplayTitle(font, cursor, Marked("Sim", data.IsFlagSet(cData::F_Sim)));
    DisplayOID(font, cursor, data.TargetSim());
    DisplayTitle(font, cursor, Marked("Target Group", data.IsFlagSet(cData::F_TargetGroup)));
    DisplayOID(font, cursor, data.TargetGroup());
    DisplayTitle(font, cursor, Marked("Ship Group", data.IsFlagSet(cData::F_ShipGroup)));
    DisplayOID(font, cursor, data.ShipGroup());
    DisplayTitle(font, cursor, Marked("Target Vector", data.IsFlagSet(cData::F_TargetVector)));
    DisplayVector(font, cursor, data.TargetVector());
    DisplayTitle(font, cursor, Marked("Target Orient.", data.IsFlagSet(cData::F_TargetOrientation)));
    DisplayQuaternion(font, cursor, data.TargetOrientation());
    DisplayTitle(font, cursor, Marked("Ship Vector", data.IsFlagSet(cData::F_ShipVector)));
    DisplayVector(font, cursor, data.ShipVector());
    DisplayTitle(font, cursor, Marked("Ship Orient.", data.IsFlagSet(cData::F_ShipOrientation)));
    DisplayQuaternion(font, cursor, data.ShipOrientation());
    DisplayTitle(font, cursor, Marked("Radius", data.IsFlagSet(cData::F_Radius)));
    DisplayText(font, cursor, FloatToString(data.Radius()));
    DisplayTitle(font, cursor, "Termination Cond.");
    DisplayText(font, cursor, FloatToString(data.CompletionRadius(), 'R'));
    DisplayText(font, cursor, FloatToString(data.CompletionVelocity(), 'V'));
    DisplayTitle(font, cursor, Marked("Target Velocity", data.IsFlagSet(cData::F_TargetVelocity)));
    DisplayVector(font, cursor, data.TargetVelocity());
    // Each table must go with its own flag word. Swapping them would compile and put marks beside
    // the wrong labels.
    DisplayFlags(font, cursor, data.Flags(), cData::m_flag_labels, cData::m_flag_label_count);
    DisplayFlags(font, cursor, data.FlagsExt(), cData::m_flag_ext_labels, cData::m_flag_ext_label_count);
    if (short_form)
        return;
    // The miscellaneous row.
    const KcObject* exception =
        data.AvoidanceException() ? KcRegistry::Instance().FindInstance(data.AvoidanceException()) : nullptr;
    KcString line;
    // The %s arguments need the cast because a string object cannot pass through a variable
    // argument list as text. A temporary returned by ResolveName lives until the end of this
    // statement, so the pointer stays valid while Format reads it. ResolveName is handed null when
    // there is no exception or its id is not found.
    line.Format("Order Flags [0x%X]   Poll [%.1f s]  Avoid. Except.: \"%s\"", data.OrderFlags(),
                static_cast<double>(data.PollTime()),
                static_cast<const char*>(qcAIPilot::ResolveName(exception, true)));
    DisplayTitle(font, cursor, KcString());
    // Goes back to the margin because this long line has no title and would otherwise start at
    // 160.
    cursor.x = left_margin;
    DisplayText(font, cursor, line);
}

// Continues on the cursor DebugData left behind. The short form adds 6 rows and the full form 19,
// so with the data above they come to 26 and 40 rows, or 260 and 400 units of y.
void qcAITarget::DebugState(KcFont* font, KcPoint<float>& cursor, bool short_form) const
{
    DisplayTitle(font, cursor, "Vector To Target ");
    DisplayVector(font, cursor, m_vector_to_target);
    // Follows the three components on the same row, at x 160 + 3 * 140 = 580.
    DisplayText(font, cursor, FloatToString(m_distance));
    if (!short_form) {
        DisplayTitle(font, cursor, "Vector Direction ");
        DisplayVector(font, cursor, m_direction);
        DisplayTitle(font, cursor, "Target Velocity ");
        DisplayVector(font, cursor, m_target_velocity);
        DisplayTitle(font, cursor, "Lateral Vel. Req.");
        DisplayVector(font, cursor, m_lateral_velocity_request);
        DisplayTitle(font, cursor, "Lateral Yoke");
        DisplayVector(font, cursor, m_lateral_yoke);
        DisplayTitle(font, cursor, "Distance ");
        DisplayText(font, cursor, FloatToString(m_distance));
    }
    DisplayTitle(font, cursor, "Angles");
    // The letters are matched by index: component 0 of AsVector is labelled Y, 1 is P and 2 is R.
    // A change of the order there needs the same change in this string.
    DisplayVector(font, cursor, m_angles.AsVector(), "YPR");
    DisplayTitle(font, cursor, "Error DP ");
    DisplayText(font, cursor, FloatToString(m_direction_error));
    if (!short_form) {
        DisplayTitle(font, cursor, "Angular Vel. Req.");
        DisplayVector(font, cursor, m_angular_velocity_request.AsVector(), "YPR");
        DisplayTitle(font, cursor, "Angular Yoke");
        DisplayVector(font, cursor, m_angular_yoke.AsVector(), "YPR");
        DisplayTitle(font, cursor, "Target L-Point");
        KcString queue;
        queue.Format("%s   Queue Pos. [%d]", static_cast<const char*>(qcAIPilot::ResolveName(TargetLP(), true)),
                     m_queue_position);
        DisplayText(font, cursor, queue);
    }
    KcString avoiding;
    avoiding.Format("Avoid?          [%c]", IsAvoiding() ? '*' : ' ');
    DisplayTitle(font, cursor, avoiding);
    // The id is drawn even when the mark is empty, so an id of 0 shows up here as non-existant
    // with 0x0.
    DisplayOID(font, cursor, m_avoidance_sim);
    DisplayTitle(font, cursor, "Avoidance");
    DisplayVector(font, cursor, m_avoidance_vector);
    KcString timing;
    timing.Format("Int. [%.1f s]  Urg.[ %.1f]", static_cast<double>(m_collision_time), static_cast<double>(m_urgency));
    DisplayText(font, cursor, timing);
    // Both branches read the same m_flags; only the table differs. Three labels fit on one line,
    // while the full 22 need six.
    if (short_form)
        DisplayFlags(font, cursor, m_flags, short_state_labels, sizeof short_state_labels / sizeof *short_state_labels);
    else
        DisplayFlags(font, cursor, m_flags, state_labels, sizeof state_labels / sizeof *state_labels);
}
