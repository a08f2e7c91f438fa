#include "game/frontend/CustomisableWindowAvatar.h"

#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Window.h"
#include "engine/render/GraphicsEngine.h"

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(qcCustomisableWindowAvatar, KcWindowAvatar);

const KcString qcCustomisableWindowAvatar::m_icon_texture = "texture:/images/gui/gui_alphamaps";
const KcPoint<int> qcCustomisableWindowAvatar::m_icon_size{16, 16};
int qcCustomisableWindowAvatar::m_icon_offset = 23;
const KcPoint<int> qcCustomisableWindowAvatar::m_icons[icon_count] = {{0, 0},  {0, 17},  {0, 0}, {17, 17},
                                                                      {17, 0}, {34, 17}, {34, 0}};

qcCustomisableWindowAvatar::qcCustomisableWindowAvatar(KcWindow* window) : KcWindowAvatar(window) {}

qcCustomisableWindowAvatar::qcCustomisableWindowAvatar(const qcCustomisableWindowAvatar& other)
    : KcWindowAvatar(other), m_centred(other.m_centred), m_text_offset(other.m_text_offset)
{}

qcCustomisableWindowAvatar& qcCustomisableWindowAvatar::operator=(const qcCustomisableWindowAvatar& other)
{
    for (unsigned i = 0; i < 9; ++i) {
        m_texture_areas[i] = other.m_texture_areas[i];
    }
    for (unsigned i = 0; i < 3; ++i) {
        m_colours[i] = other.m_colours[i];
        m_icons_shown[i] = other.m_icons_shown[i];
    }
    m_texture = other.m_texture;
    m_centred = other.m_centred;
    m_text_offset = other.m_text_offset;
    return *this;
}

qcCustomisableWindowAvatar* qcCustomisableWindowAvatar::Clone() const
{
    return new qcCustomisableWindowAvatar(*this);
}

void qcCustomisableWindowAvatar::Draw()
{
    if (KcWindow* window = Window()) {
        DrawInState(window->State());
    }
    KcWindowAvatar::Draw();
}

void qcCustomisableWindowAvatar::DrawInState(int state)
{
    KcWindow* window = Window();
    if (!window || window->Title().IsEmpty()) {
        return;
    }
    KcFont* font = window->FontResource();
    if (!font) {
        return;
    }
    const KcColour& colour = (state & 1) ? m_colours[1] : (state & 2) ? m_colours[2] : m_colours[0];
    const KcRect<int>& canvas = window->Canvas();
    const KcPoint<int> drawing_offset = window->GetDrawingOffset();
    const KcPoint<int> offset = drawing_offset - window->ViewOffset();
    const int x = m_centred ? canvas.Width() / 2 : static_cast<int>(m_text_offset);
    const int y = (Height(canvas) - static_cast<int>(font->FontHeight())) / 2;
    KcRect<float> clip;
    KConvert(Offset(VisibleRect(), drawing_offset), clip);
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetZTest(KcGraphicsEngine::ZT_None);
    engine.SetZWrite(false);
    // Black text is drawn over what lies beneath; coloured text adds light.
    const bool black = colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f;
    engine.SetBlend(black ? KcGraphicsEngine::B_AlphaPlusInvAlpha : KcGraphicsEngine::B_OnePlusOne);
    engine.SetAlpha(black ? 1.0f : 0.0f);
    engine.SetColour(colour);
    engine.DrawText(KcPoint<float>(static_cast<float>(x + offset.x), static_cast<float>(y + offset.y)), window->Title(),
                    font, clip, m_centred ? KcGraphicsEngine::AL_Centre : KcGraphicsEngine::AL_Left);
}

void qcCustomisableWindowAvatar::SetStateColours(const KcColour& neutral, const KcColour& focused,
                                                 const KcColour& selected)
{
    m_colours[0] = neutral;
    m_colours[1] = focused;
    m_colours[2] = selected;
}

void qcCustomisableWindowAvatar::SetStateTextures(const KcString& texture, const KcRect<int>& neutral_left,
                                                  const KcRect<int>& neutral_middle, const KcRect<int>& neutral_right,
                                                  const KcRect<int>& focused_left, const KcRect<int>& focused_middle,
                                                  const KcRect<int>& focused_right, const KcRect<int>& selected_left,
                                                  const KcRect<int>& selected_middle, const KcRect<int>& selected_right)
{
    m_texture = texture;
    const KcRect<int>* areas[9] = {&neutral_left,  &neutral_middle, &neutral_right,   &focused_left,  &focused_middle,
                                   &focused_right, &selected_left,  &selected_middle, &selected_right};
    for (unsigned i = 0; i < 9; ++i) {
        m_texture_areas[i] = *areas[i];
    }
}

void qcCustomisableWindowAvatar::SetTextFormatting(bool centred, unsigned left_offset)
{
    m_centred = centred;
    m_text_offset = left_offset;
}

void qcCustomisableWindowAvatar::SetStateIcons(eIcon neutral, eIcon focused, eIcon selected)
{
    SetAlphaMappedIcon(neutral, 0);
    SetAlphaMappedIcon(focused, 1);
    SetAlphaMappedIcon(selected, 2);
}

void qcCustomisableWindowAvatar::SetAlphaMappedIcon(const sIcon& icon, unsigned slot)
{
    SetAlphaMappedIcon(icon.m_area, icon.m_position, slot);
}

void qcCustomisableWindowAvatar::SetAlphaMappedIcon(const KcRect<int>& area, const KcPoint<int>& position,
                                                    unsigned slot)
{
    if (slot >= 3) {
        return;
    }
    m_icons_shown[slot] = sIcon{area, position, true};
}

void qcCustomisableWindowAvatar::SetAlphaMappedIcon(const eIcon& icon, unsigned slot)
{
    const KcPoint<int> cell = icon >= 0 && icon < icon_count ? m_icons[icon] : m_icons[0];
    const KcRect<int> area(cell.x, cell.y, cell.x + m_icon_size.x, cell.y + m_icon_size.y);
    const KcWindow* window = Window();
    const KcPoint<int> position =
        window ? KcPoint<int>(window->Canvas().right - m_icon_offset, window->Canvas().top) : KcPoint<int>(0, 0);
    SetAlphaMappedIcon(area, position, slot);
}

bool qcCustomisableWindowAvatar::AlphaMappedIcon(sIcon& out, unsigned slot) const
{
    if (slot >= 3 || !m_icons_shown[slot].m_shown) {
        return false;
    }
    out = m_icons_shown[slot];
    return true;
}

qcCustomisableWindowAvatar* qcCustomisableWindowAvatar::Of(KcWindow* window)
{
    KcWindowAvatar* avatar = window ? window->Avatar() : nullptr;
    return avatar && avatar->IsKindOf(qcCustomisableWindowAvatar::StaticClass())
               ? static_cast<qcCustomisableWindowAvatar*>(avatar)
               : nullptr;
}
