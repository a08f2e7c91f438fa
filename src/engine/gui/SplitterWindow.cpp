#include "engine/gui/SplitterWindow.h"

#include "engine/gui/Border.h"

KM_DEFINE_CLASS(KcSplitterWindow, KcWindow);
KM_DEFINE_CLASS(KcSplitterWindowAvatar, KcWindowAvatar);
KM_REGISTER_WINDOW_AVATAR(KcSplitterWindow, KcSplitterWindowAvatar);

KcSplitterWindow::KcSplitterWindow(eSplitterStyle style) : m_border_width(DefaultWidth()), m_splitter_style(style) {}

KcSplitterWindow::KcSplitterWindow(KcWindowManager* manager, unsigned border_width, eSplitterStyle style)
    : KcWindow(manager), m_border_width(border_width), m_splitter_style(style)
{}

KcSplitterWindow::KcSplitterWindow(const KcSplitterWindow& other)
    : KcWindow(other), m_border_width(other.m_border_width), m_split(other.m_split),
      m_splitter_style(other.m_splitter_style)
{}

KcSplitterWindow& KcSplitterWindow::operator=(const KcSplitterWindow& other)
{
    KcWindow::operator=(other);
    m_border_width = other.m_border_width;
    m_split = other.m_split;
    m_splitter_style = other.m_splitter_style;
    return *this;
}

KcSplitterWindow::~KcSplitterWindow()
{
    delete m_p_top_window;
    delete m_p_bottom_window;
}

KcSplitterWindow* KcSplitterWindow::Clone() const
{
    return new KcSplitterWindow(*this);
}

unsigned KcSplitterWindow::DefaultWidth()
{
    return KcBorder::DefaultWidth();
}

void KcSplitterWindow::SetSplit(unsigned split)
{
    const int b = static_cast<int>(m_border_width);
    const KcRect<int>& canvas = Canvas();
    m_split = split;
    SetClientArea({canvas.left + b, canvas.top + b, canvas.right - b, canvas.bottom - b});
    const int width = ClientArea().Width();
    const int top = ClientArea().top;
    const int bottom = ClientArea().bottom;
    const int at = static_cast<int>(split);
    m_p_top_window = new KcWindow(WindowManager());
    m_p_bottom_window = new KcWindow(WindowManager());
    m_p_top_window->Set(this, {0, 0, width, at - b - top});
    m_p_bottom_window->Set(this, {0, at - top, width, bottom - top});
}

void KcSplitterWindow::Set(KcWindow* parent, const KcRect<int>& rect, unsigned split)
{
    KcWindow::Set(parent, rect);
    SetSplit(split);
}
