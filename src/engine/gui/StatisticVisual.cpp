#include "engine/utils/StatisticVisual.h"

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"

// The drawing half of the statistics visuals: they measure with fonts and draw
// through the graphics engine's 2D calls.

namespace
{
class KcGraphicsStatisticCanvas final : public KiStatisticCanvas
{
public:
    void MeasureText(const KcFont& font, const KcString& text, float& width, float& height) override
    {
        font.GetTextSize(text, width, height);
    }

    void DrawText(const KcPoint<float>& at, const KcString& text, KcFont* font, const KcColour& colour) override
    {
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.SetColour(colour);
        engine.DrawText(at, text, font, KcGraphicsEngine::AL_Left);
    }

    void DrawFilledRect(const KcRect<float>& rect, const KcColour& colour) override
    {
        KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
        engine.SetColour(colour);
        engine.DrawFilledRect(rect);
    }
};

KcGraphicsStatisticCanvas canvas;
[[maybe_unused]] const bool canvas_installed = (KiStatisticCanvas::Install(&canvas), true);
}  // namespace
