/*
 * Times an edit box taking a text of 10,000 characters, beside the box's own font measuring that
 * text without laying it out. The fixture builds a font, writes it to a temporary folder and lets
 * the window manager load it by name, so the font file must exist before the manager is made. Both
 * benchmarks then work on the same box and text.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/gui/EditBox.h"
#include "engine/gui/Font.h"
#include "engine/gui/WindowAvatar.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/ResourceManager.h"

namespace
{
// A font of every printable character, 3 to 7 pixels wide, written to a
// folder of its own and found there by the resource manager.
class EditBoxFixture : public benchmark::Fixture
{
public:
    void SetUp(const benchmark::State&) override
    {
        m_folder = std::filesystem::temp_directory_path() / ("tarn_bench_edit_box_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "fonts");
        KcFont font;
        font.SetFirstChar(32);
        font.SetLastChar(127);
        font.SetDefaultChar(63);
        font.SetAscent(8);
        font.SetDescent(2);
        font.SetTextureWidth(1024);
        font.SetTextureHeight(16);
        for (unsigned code = 32; code < 128; ++code) {
            auto* glyph = new KcGlyph(&font);
            // The widths repeat every five codes: 'a' is 97, which leaves 2, so it is 5 pixels
            // wide.
            const int width = 3 + static_cast<int>(code % 5);
            glyph->SetCharacterCell({0, -8, width, 2});
            glyph->SetBlackBox({0, -8, width, 2});
            // Slots of 8 pixels hold the widest glyph of 7. The last one, code 127, starts at
            // 1,016 and so stays inside the texture's 1,024.
            glyph->SetOffsetX(code * 8);
            font.AddGlyph(glyph, code);
        }
        font.WriteToFile((m_folder / "fonts" / "bench.frf").string().c_str());
        KcResourceManager::Instance().AddSearchPath(m_folder.string().c_str());
        m_manager = new KcWindowManager(&m_factory, "font:/fonts/bench", KcColour());
        KcWindow* root = m_manager->CreateWindowFrame({0, 0, 640, 480})->TopWindow();
        m_box = new KcEditBox(m_manager, false);
        m_box->Set(root, {10, 10, 410, 310}, true, "");
        // 10,000 characters: words of one to nine letters between blanks.
        for (int word = 0; m_text.size() < 10000; ++word) {
            m_text += std::string(1 + word % 9, static_cast<char>('a' + word % 26));
            m_text += ' ';
        }
        // Cuts the last word so that the length is exact. If SetUp runs again on the same fixture,
        // the text is already full and the loop above adds nothing.
        m_text.resize(10000);
    }
    void TearDown(const benchmark::State&) override
    {
        // The manager goes first, so that its hold on the font is gone when unreferenced resources
        // are purged; the folder is removed last.
        delete m_manager;
        KcResourceManager::Instance().PurgeUnreferencedResources();
        std::filesystem::remove_all(m_folder);
    }

protected:
    std::filesystem::path m_folder;
    KcWindowAvatarFactory m_factory;
    KcWindowManager* m_manager = nullptr;
    KcEditBox* m_box = nullptr;
    std::string m_text;
};

// Laying out 10,000 characters in a multi-line box.
BENCHMARK_F(EditBoxFixture, SetText)(benchmark::State& state)
{
    const KcString text(m_text.c_str());
    for (auto _ : state) {
        m_box->SetText(text);
        benchmark::DoNotOptimize(m_box->EditableText().data());
    }
}

// Reference: the font measuring the same text.
BENCHMARK_F(EditBoxFixture, GetTextSize)(benchmark::State& state)
{
    const KcString text(m_text.c_str());
    KcFont* font = m_box->FontResource();
    for (auto _ : state) {
        float width = 0.0f, height = 0.0f;
        font->GetTextSize(text, width, height);
        benchmark::DoNotOptimize(width);
    }
}
}  // namespace
