/*
 * Draws a window from settings held per state: a three-piece background, the title, then an icon,
 * with the child windows last. The setters fill arrays indexed by state, and DrawInState picks
 * from them using the window's state bits at draw time. The icon texture is shared by all
 * instances and counted by hand, so each constructor must take a share that the destructor gives
 * back. The title's layout is cached between frames.
 */
#include "game/frontend/CustomisableWindowAvatar.h"

#include "engine/gui/Font.h"
#include "engine/gui/Geometry.h"
#include "engine/gui/Window.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/TextureImage.h"

#include <algorithm>
#include <iterator>

using namespace KnWindowGeometry;

KM_DEFINE_CLASS(qcCustomisableWindowAvatar, qcWindowAvatar);

typedef KcGraphicsEngine E;

const KcString qcCustomisableWindowAvatar::m_icon_texture = "texture:/images/gui/gui_alphamaps";
KcPtr<KiTextureImage> qcCustomisableWindowAvatar::m_p_alpha_map;
const KcPoint<int> qcCustomisableWindowAvatar::m_icon_size{16, 16};
// With a canvas whose right edge is 200, the icon starts at 177 and, being 16 wide, ends at 193,
// which leaves 7 pixels free.
int qcCustomisableWindowAvatar::m_icon_offset = 23;
// Indexed by eIcon, so the order must follow the enum. Cells are 16 texels wide but start 17
// apart, which leaves one texel between neighbours. Entries 0 and 2 name the same cell.
const KcPoint<int> qcCustomisableWindowAvatar::m_icons[icon_count] = {{0, 0},  {0, 17},  {0, 0}, {17, 17},
                                                                      {17, 0}, {34, 17}, {34, 0}};

qcCustomisableWindowAvatar::qcCustomisableWindowAvatar(KcWindow* window) : qcWindowAvatar(window)
{
    AcquireAlphaMap();
}

// The copy counts as one more user of the alpha map, because its destructor will count one off.
// Colours, background and icons are not taken over, so a clone has to be given them again, for
// example by assignment.
qcCustomisableWindowAvatar::qcCustomisableWindowAvatar(const qcCustomisableWindowAvatar& other)
    : qcWindowAvatar(other), m_centred(other.m_centred), m_text_offset(other.m_text_offset)
{
    AcquireAlphaMap();
}

// The alpha map goes with the last of these avatars, so that it is not held
// past the resources' end.
qcCustomisableWindowAvatar::~qcCustomisableWindowAvatar()
{
    if (--m_alpha_map_users == 0) {
        m_p_alpha_map = nullptr;
    }
}

// The base class and the user count are left alone, as no avatar is made or destroyed here. The
// cached title layout is not copied either: it belongs to this window's own title and font.
qcCustomisableWindowAvatar& qcCustomisableWindowAvatar::operator=(const qcCustomisableWindowAvatar& other)
{
    std::copy(std::begin(other.m_texture_areas), std::end(other.m_texture_areas), std::begin(m_texture_areas));
    std::copy(std::begin(other.m_colours), std::end(other.m_colours), std::begin(m_colours));
    std::copy(std::begin(other.m_icons_shown), std::end(other.m_icons_shown), std::begin(m_icons_shown));
    m_texture = other.m_texture;
    m_centred = other.m_centred;
    m_text_offset = other.m_text_offset;
    return *this;
}

qcCustomisableWindowAvatar* qcCustomisableWindowAvatar::Clone() const
{
    return new qcCustomisableWindowAvatar(*this);
}

void qcCustomisableWindowAvatar::AcquireAlphaMap()
{
    // Counted even when there is no device or the map already exists, so that the destructor's
    // decrement always has its match. If the map could not be made, the next avatar constructed
    // tries again.
    ++m_alpha_map_users;
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!m_p_alpha_map && device) {
        m_p_alpha_map =
            device->CreateTextureImage(m_icon_texture, m_icon_texture, E::TT_ColourAlpha, E::TQ_High, false);
    }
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
    if (!Window()) {
        return;
    }
    E& engine = E::Instance();
    DrawBackground(engine, state);
    DrawTitle(engine, state);
    DrawIcon(engine, state);
}

void qcCustomisableWindowAvatar::DrawBackground(E& engine, int state)
{
    if (!m_texture) {
        return;
    }
    // The pieces lie in threes: 0 to 2 neutral, 3 to 5 focused, 6 to 8 selected. State 3 starts at
    // 3, because the focus bit is tested first.
    const KcRect<int>* pieces = &m_texture_areas[(state & 1) ? 3 : (state & 2) ? 6 : 0];
    const KcWindow* window = Window();
    BeginElementDrawing(engine);
    DrawHorizontalSegmentedElement(engine, window->Canvas(), VisibleRect(), window->GetDrawingOffset(), m_texture.Get(),
                                   pieces[0], DO_AsOnSheet, pieces[1], DO_AsOnSheet, pieces[2], DO_AsOnSheet);
    EndElementDrawing(engine);
}

void qcCustomisableWindowAvatar::DrawTitle(E& engine, int state)
{
    const KcWindow* window = Window();
    KcFont* font = window->FontResource();
    if (window->Title().IsEmpty() || !font) {
        return;
    }
    KcTextLayout& layout = TitleLayout(window->Title(), *font);
    const float ascent_extent = layout.AscentExtent(), descent_extent = layout.DescentExtent();
    const float height = ascent_extent + descent_extent;
    const KcColour& colour = (state & 1) ? m_colours[1] : (state & 2) ? m_colours[2] : m_colours[0];
    const KcRect<int>& canvas = window->Canvas();
    const KcPoint<int> offset = window->GetDrawingOffset();
    // When centred, x is the middle of the canvas and goes with the centre alignment passed to
    // Draw below; otherwise it is the left start of the text. The two choices must change
    // together.
    const int x = m_centred ? canvas.Width() / 2 : static_cast<int>(m_text_offset);
    // The height less the descent extent is the ascent extent, so descenders do not shift the
    // title. For a canvas 40 high, an ascent and ascent extent of 12 and a descent extent of 4, y
    // is 20 - 12 + 6 = 14.
    const int y =
        Height(canvas) / 2 - static_cast<int>(font->Ascent()) + static_cast<int>((height - descent_extent) * 0.5f);
    KcRect<float> clip;
    KConvert(Offset(VisibleRect(), window->ViewOffset() + offset), clip);
    engine.SetZTest(E::ZT_None);
    engine.SetZWrite(false);
    // Black text is drawn over what lies beneath; coloured text adds light.
    const bool black = colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f;
    engine.SetBlend(black ? E::B_AlphaPlusInvAlpha : E::B_OnePlusOne);
    engine.SetUseTextureAlpha(black);
    engine.SetColour(colour);
    layout.Draw(engine, KcPoint<float>(static_cast<float>(x + offset.x), static_cast<float>(y + offset.y)), *font,
                &clip, m_centred ? E::AL_Centre : E::AL_Left);
}

KcTextLayout& qcCustomisableWindowAvatar::TitleLayout(const KcString& title, KcFont& font)
{
    // Laying out is skipped while the title and the font object are those of the last call. The
    // title and font must be stored along with the new layout, or every frame would lay the text
    // out again.
    if (m_p_laid_font.Get() != &font || m_laid_title != title) {
        m_title_layout.Lay(title, font);
        m_laid_title = title;
        m_p_laid_font = &font;
    }
    return m_title_layout;
}

void qcCustomisableWindowAvatar::DrawIcon(E& engine, int state)
{
    // The selection bit is tested first here, the reverse of the background and title: in state 3
    // the icon comes from slot 2 while the text uses the focused colour.
    const sIcon& icon = m_icons_shown[(state & 2) ? 2 : (state & 1) ? 1 : 0];
    if (!icon.m_shown) {
        return;
    }
    const KcWindow* window = Window();
    const KcRect<int> area(icon.m_position.x, icon.m_position.y, icon.m_position.x + m_icon_size.x,
                           icon.m_position.y + m_icon_size.y);
    BeginElementDrawing(engine);
    // The colour is black and the map's alpha decides where it lands, so the icon's shape comes
    // from the alpha map and shows over light and dark backgrounds as it is blended, not added.
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetUseTextureAlpha(true);
    engine.SetColour(0.0f, 0.0f, 0.0f);
    DrawClippedElement(engine, area, Offset(VisibleRect(), window->ViewOffset()), window->GetDrawingOffset(),
                       m_p_alpha_map.Get(), icon.m_texture_area, DO_AsOnSheet);
    EndElementDrawing(engine);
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
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    m_texture = device ? device->CreateTextureImage(texture, KcString(), E::TT_Colour, E::TQ_High, false) : nullptr;
    // Returning here leaves m_texture null, which makes DrawBackground skip its work; the old
    // piece areas then have no effect.
    if (!m_texture) {
        return;
    }
    // The order of this table is the one DrawBackground indexes by, state by state and left,
    // middle, right within each.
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
    // Only the texel area and the position are taken. The texture coordinates are worked out
    // afresh and the slot becomes shown, whatever the given icon holds for them.
    SetAlphaMappedIcon(icon.m_area, icon.m_position, slot);
}

void qcCustomisableWindowAvatar::SetAlphaMappedIcon(const KcRect<int>& area, const KcPoint<int>& position,
                                                    unsigned slot)
{
    if (slot >= 3) {
        return;
    }
    // Texture coordinates are computed once here from the shared alpha map, so that drawing can
    // use them directly.
    m_icons_shown[slot] = sIcon{area, IntToFloatTextureAreas(m_p_alpha_map.Get(), area), position, true};
}

void qcCustomisableWindowAvatar::SetAlphaMappedIcon(const eIcon& icon, unsigned slot)
{
    // A value outside the enum's cells falls back to cell 0 instead of reading past the table.
    const KcPoint<int> cell = icon >= 0 && icon < icon_count ? m_icons[icon] : m_icons[0];
    const KcRect<int> area(cell.x, cell.y, cell.x + m_icon_size.x, cell.y + m_icon_size.y);
    const KcWindow* window = Window();
    // The position is fixed from the canvas as it is now. If the window is resized or attached
    // later, the icon stays where it was until it is set again; without a window it goes to the
    // corner at 0, 0.
    const KcPoint<int> position =
        window ? KcPoint<int>(window->Canvas().right - m_icon_offset, window->Canvas().top) : KcPoint<int>(0, 0);
    SetAlphaMappedIcon(area, position, slot);
}

bool qcCustomisableWindowAvatar::AlphaMappedIcon(sIcon& out, unsigned slot) const
{
    // On false the caller's icon is left untouched.
    if (slot >= 3 || !m_icons_shown[slot].m_shown) {
        return false;
    }
    out = m_icons_shown[slot];
    return true;
}

qcCustomisableWindowAvatar* qcCustomisableWindowAvatar::Of(KcWindow* window)
{
    KcWindowAvatar* avatar = window ? window->Avatar() : nullptr;
    // The kind check guards the static_cast and also accepts derived avatars, such as those of the
    // back button and the edit box.
    return avatar && avatar->IsKindOf(qcCustomisableWindowAvatar::StaticClass())
               ? static_cast<qcCustomisableWindowAvatar*>(avatar)
               : nullptr;
}
