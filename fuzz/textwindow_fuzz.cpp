// Lays arbitrary bytes out as a page in a text window with a fixed-width and a
// proportional font, gathers its hotspots, runs the navigation commands
// (which follow links into two small pages and back) and draws it through the
// recording device. The first byte picks the window's width, whether act-0
// text is hidden and where the view starts; the rest is the page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/TextWindow.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/ResourceManager.h"
#include "engine/script/ScriptGlobal.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/TempFolder.h"
#include "support/TestFontFile.h"

namespace
{
// A 4 × 2 picture of 24 planes, uncompressed and black.
std::string Picture()
{
    const auto big = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i) {
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        return out;
    };
    const std::string header = big(4, 2) + big(2, 2) + big(0, 4) + std::string("\x18\0\0\0", 4) + big(0, 2) +
                               std::string("\1\1", 2) + big(4, 2) + big(2, 2);
    const std::string body(2 * 24 * 2, '\0');
    const std::string form = "ILBM" + ("BMHD" + big(20, 4) + header) + ("BODY" + big(96, 4) + body);
    return "FORM" + big(static_cast<uint32_t>(form.size()), 4) + form;
}

// Frees what nothing counts. The engine's sent state holds the last texture
// drawn until another is sent.
void PurgeResources()
{
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    engine.SetTextureImage(nullptr);
    engine.DrawFilledRect(0.0f, 0.0f, 1.0f, 1.0f);
    KcResourceManager::Instance().PurgeUnreferencedResources();
}

// The fonts stay loaded from one input to the next.
struct sFixture
{
    sFixture() : m_p_device(nullptr)
    {
        for (const char* name : {"fonts", "html", "pictures"}) {
            m_folder.MakeFolder(name);
        }
        KWriteTestFontFile(m_folder.Path("fonts/fixed_9pt.frf"), "font:/fonts/fixed_9pt", 8, false);
        KWriteTestFontFile(m_folder.Path("fonts/prop_14pt.frf"), "font:/fonts/prop_14pt", 12, true);
        m_folder.Write("fonts/p.lbm", Picture());
        m_folder.Write("pictures/pic.lbm", Picture());
        m_folder.Write("html/index.html", "<body><a href=a>a</a> <a tarn_key=k>k</a><img src=pictures/pic></body>");
        m_folder.Write("html/a/index.html", "<body><b>bold <a href=../index>up</a> <a href=index.htm>home</a></b>");
        KcResourceManager::Instance().Initialise();
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("html").c_str());
        m_p_device = KcRecordingGraphicsDevice::Create(640, 480);
        for (const char* font : {"Font:/fonts/fixed_9pt", "Font:/fonts/prop_14pt"}) {
            m_fonts.emplace_back(font, KcColour());
        }
    }
    // At exit the graphics engine is gone already.
    ~sFixture()
    {
        m_fonts.clear();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    KcTempFolder m_folder;
    KcRecordingGraphicsDevice* m_p_device;
    std::vector<KcFontEntry> m_fonts;
};

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

void CheckPage(const KcTextWindow& window)
{
    for (const KcHotspot& hotspot : window.Hotspots()) {
        Check(!hotspot.ClickableRects().empty() && !hotspot.Link().IsEmpty());
    }
    for (const KcHtmlParagraph& paragraph : window.Paragraphs()) {
        for (const KcHtmlLine& line : paragraph.Lines()) {
            for (const auto& entity : line.Entities()) {
                Check(entity->X() >= 0);
            }
        }
    }
    Check(window.FocusedHotspot() == nullptr ||
          (window.FocusedHotspot() >= window.Hotspots().data() &&
           window.FocusedHotspot() < window.Hotspots().data() + window.Hotspots().size()));
}

void Draw(KcTextWindow& window, KcRecordingGraphicsDevice& device)
{
    device.Forget();
    auto* avatar = new KcTextWindowAvatar(&window);
    avatar->SetVisibleRect(window.ViewAreaAtOrigin());
    avatar->Draw();
    delete avatar;
    for (const auto& primitive : device.Primitives()) {
        Check(primitive.m_type != KcGraphicsEngine::PT_TriangleList || primitive.m_vertices.size() % 6 == 0);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1u << 16) {
        return 0;
    }
    static sFixture fixture;
    Check(fixture.m_p_device != nullptr);
    const uint8_t options = data[0];
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    globals.Destroy("g_current_act");
    if (options & 1) {
        globals.Create("g_current_act", KtQuillValue::FromInt(0), KcScriptGlobal::global_int,
                       KcScriptGlobal::access_writable);
    }
    {
        KcTextWindow window;
        window.SetFont("Font:/fonts/fixed_9pt");
        window.Set(nullptr, {0, 0, 20 + (options >> 1) * 4, 60});
        window.SetText(KcString(reinterpret_cast<const char*>(data + 1), static_cast<unsigned>(size - 1)));
        CheckPage(window);
        window.SetViewOffset({0, (options >> 4) * 7});
        Draw(window, *fixture.m_p_device);
        for (int i = 0; i < 6; ++i) {
            window.OnControlFocusDown();
            window.OnControlFocusSelect();
            CheckPage(window);
        }
        window.Seek("k");
        window.FocusedTarnTag();
        for (int i = 0; i < 3; ++i) {
            window.OnControlFocusUp();
        }
        Draw(window, *fixture.m_p_device);
        while (window.Back()) {
            CheckPage(window);
        }
        window.OnControlFocusLeft();
        window.SetFont("Font:/fonts/prop_14pt");
        CheckPage(window);
        Draw(window, *fixture.m_p_device);
    }
    globals.Destroy("g_current_act");
    PurgeResources();
    return 0;
}
