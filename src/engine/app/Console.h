#pragma once

#include "engine/app/Screen.h"
#include "engine/utils/Array.h"

class KcFont;

// The in-game console: one instance at most, made and dropped by the
// application. It keeps the latest lines in a ring and, in developer mode and
// when shown, draws them on a darkened band over the top half of the picture.
// The game keeps it as the debug screen's top overlay.
class KcConsole : public KiScreen
{
    KM_DECLARE_CLASS(KcConsole);
    KM_DECLARE_PROPERTIES()

public:
    // Null while no console exists.
    static KcConsole* Instance();
    // Makes the console when there is none; returns it.
    static KcConsole* Create();
    static void Destroy();

    // Deleting the instance, by whoever owns it, leaves no console.
    ~KcConsole() override;
    KcConsole(const KcConsole&) = delete;
    KcConsole& operator=(const KcConsole&) = delete;

    // One line into the ring; a final line end is kept as a blank. The view
    // follows only while it shows the newest line.
    void Print(const char* text);
    // Everything printed, line ends included, for whoever reads the trace.
    const KcString& ScrollBack() const { return m_scroll_back; }

    void ScrollLineUp();
    void ScrollLineDown();
    void ScrollToEnd();

    // Lines in the ring, the slot the next goes to, and the newest one shown.
    unsigned LineCount() const { return m_lines.Count(); }
    const KcString& Line(int index) const { return m_lines[static_cast<unsigned>(index)]; }
    int WriteIndex() const { return m_write_index; }
    int ViewIndex() const { return m_view_index; }
    bool IsVisible() const { return m_visible; }

    // Lines on the band for a viewport and font height: half of those that
    // fit, at least one.
    static int BandLines(int viewport_height, int font_height);

    void OnMessage(KcPtr<KmBase> message) override;
    void OnActivate() override {}
    void OnDeactivate() override {}
    void OnSuspend() override {}
    void OnResume() override {}
    void Tick() override {}
    void Render() override;

    static KcString m_font_url;
    static int m_scrollback_lines;

private:
    KcConsole();

    int RingSize() const { return static_cast<int>(m_ring_size); }
    int Wrap(int index) const;
    void DrawLines(int band_lines, int line_height);

    bool m_visible = false;
    unsigned m_ring_size;
    KcArray<KcString> m_lines;
    int m_write_index = 0;
    int m_view_index = 0;
    KcFont* m_p_font = nullptr;
    KcString m_scroll_back;
};
