/*
 * Plays a movie beside the shady bar with a page of text scrolling below it. Each scroller keeps
 * its page in a window of one shared window manager, which lives as long as some scroller has a
 * page. The movie's Tick advances the scroll position, fits and updates the device, then draws the
 * text; when a page has finished it calls OnFinished. The talking heads use that call to step
 * through a list built from their configured flags.
 */
#include "game/frontend/Movie.h"

#include "engine/app/MovieDevice.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"
#include "game/frontend/ShadyBar.h"
#include "game/frontend/WindowAvatarFactory.h"

#include <algorithm>
#include <cmath>

KM_DEFINE_CLASS(qcScroller, KcObject);
KM_DEFINE_CLASS(qcMovie, KcObject);
KM_DEFINE_CLASS(qcGUIMovie, qcMovie);

KM_BEGIN_PROPERTIES(qcGUIMovie)
KM_STATIC_PROPERTY(qcGUIMovie::m_odrik, "odrik", KtBool), KM_STATIC_PROPERTY(qcGUIMovie::m_obryn, "obryn", KtBool),
    KM_STATIC_PROPERTY(qcGUIMovie::m_ybryn, "ybryn", KtBool), KM_STATIC_PROPERTY(qcGUIMovie::m_rusk, "rusk", KtBool),
    KM_STATIC_PROPERTY(qcGUIMovie::m_ysolde, "ysolde", KtBool),
    KM_STATIC_PROPERTY(qcGUIMovie::m_harrow, "harrow", KtBool), KM_END_PROPERTIES(qcGUIMovie, qcMovie);

namespace
{
typedef KcGraphicsEngine E;

const char* const scroller_font = "font:/fonts/handelgothic bt_8pt";
// Tall enough for any page.
constexpr int canvas_height = 40000;
constexpr int movie_size = 400;
constexpr float text_scroll_rate = 18.0f;
}  // namespace

// Scrollers.

qcScroller::~qcScroller()
{
    Release();
}

KcWindow* qcScroller::Container() const
{
    // The window is held by ID and looked up on each use. The callers here accept null: Draw, Show
    // and Hide skip it, and deleting it does nothing.
    return m_window ? KcWindow::FindWindow(m_window) : nullptr;
}

bool qcScroller::Create(const KcString& url, const KcRect<int>& rect)
{
    // A second page replaces the first.
    Release();
    if (m_count == 0) {
        m_p_factory = new qcWindowAvatarFactory;
        m_p_manager = new KcWindowManager(m_p_factory, KcString(), KcColour(1.0f, 0.0f, 0.0f));
        const E::sViewport& viewport = E::Instance().Viewport();
        // The frame takes the viewport's size at this moment, so a new size reaches it only after
        // the count has gone back to zero.
        m_p_manager->CreateWindowFrame({0, 0, viewport.m_width, viewport.m_height});
    }
    ++m_count;
    KcWindow* top = m_p_manager->Frame(0)->TopWindow();
    auto* container = new KcWindow(m_p_manager);
    m_window = container->ID();
    container->Set(top, rect);
    const int width = rect.Width();
    const int height = rect.bottom - rect.top;
    container->SetCanvas({0, 0, width, canvas_height});
    container->SetClientArea({0, 0, width, canvas_height});
    auto* text = new KcTextWindow(m_p_manager);
    text->SetFont(KcString(scroller_font));
    // The text starts one container height down, just below the visible part, and rises into view
    // as the offset grows.
    text->SetResource(container, {0, height, container->Canvas().Width(), height}, url);
    const KcRect<int> page = text->Canvas();
    text->SetViewArea({0, 0, width, page.bottom - page.top});
    // The offset at which the page's foot reaches the container's top: a container 200 high with a
    // page ending at 600 gives 800, about 44 seconds at 18 a second.
    m_end = static_cast<float>(height + page.bottom);
    container->MakeInvisible();
    return true;
}

void qcScroller::Release()
{
    if (!m_window) {
        return;
    }
    // The window goes before the manager it was made with, which the last release deletes.
    delete Container();
    m_window = 0;
    if (--m_count == 0) {
        delete m_p_manager;
        m_p_manager = nullptr;
        delete m_p_factory;
        m_p_factory = nullptr;
    }
}

void qcScroller::Draw(float position, const KcRect<int>& rect)
{
    KcWindow* container = Container();
    if (!container) {
        return;
    }
    // Placed anew on every draw, because the rectangle follows the bar's edge.
    container->Set(m_p_manager->Frame(0)->TopWindow(), rect);
    container->SetViewOffset({0, static_cast<int>(std::floor(position))});
    m_p_manager->Render();
}

void qcScroller::Show()
{
    if (KcWindow* container = Container()) {
        container->MakeVisible();
    }
}

void qcScroller::Hide()
{
    if (KcWindow* container = Container()) {
        container->MakeInvisible();
    }
}

// Movies.

qcMovie::~qcMovie()
{
    Stop();
}

void qcMovie::MovieView(KcRect<int>& rect)
{
    // The smallest edge is carried from call to call, so the picture follows the bar when it
    // shrinks but does not shift back when it grows. It is stored unsigned, hence the floor at
    // zero.
    const float edge = std::min(qcShadyBar::Vertical().RightEdge(), static_cast<float>(m_narrowest_bar_edge));
    m_narrowest_bar_edge = static_cast<unsigned>(std::max(edge, 0.0f));
    const int width = E::Instance().Viewport().m_width;
    // Centres the picture between the bar and the right side: with a width of 800 and an edge at
    // 200, left is (200 + 400) / 2 = 300, leaving 100 free on both sides. On a width of 500 it
    // would be 150 and overrun, so it becomes 100.
    int left = static_cast<int>((edge + static_cast<float>(width - movie_size)) / 2.0f);
    if (left + movie_size > width) {
        left = width - movie_size;
    }
    rect = {left, 0, left + movie_size, movie_size};
    m_movie_rect = rect;
}

void qcMovie::TextView(KcRect<int>& rect)
{
    KcRect<int> movie;
    MovieView(movie);
    rect = {movie.left + 24, movie.bottom + 2, movie.right - 24, E::Instance().Viewport().m_height};
}

void qcMovie::Play(cMovieText& entry)
{
    KiMovieDevice* device = KiMovieDevice::Instance();
    if (!device) {
        return;
    }
    device->Close();
    if (m_p_active) {
        m_p_active->Hide();
    }
    device->Open(entry.m_movie, true, false);
    KcRect<int> movie;
    MovieView(movie);
    device->FitViewport(static_cast<unsigned>(movie.left), static_cast<unsigned>(movie.top));
    m_position = 0.0f;
    // This points into the entry itself, so the entry must stay where it is until Stop or another
    // Play.
    m_p_active = &entry.m_scroller;
    m_p_active->Show();
    // Only the names are copied, which is how Stop recognises the movie it may close; the entry
    // keeps its own scroller.
    if (&entry != &m_current) {
        m_current.m_movie = entry.m_movie;
        m_current.m_text = entry.m_text;
    }
}

void qcMovie::Play(const KcString& movie, const KcString& text)
{
    m_current.m_scroller.Release();
    m_current.m_movie = movie;
    m_current.m_text = text;
    Recreate();
    Play(m_current);
}

void qcMovie::Recreate()
{
    KcRect<int> text;
    TextView(text);
    m_current.m_scroller.Create(m_current.m_text, text);
    m_current.m_scroller.Hide();
}

void qcMovie::Stop()
{
    KiMovieDevice* device = KiMovieDevice::Instance();
    // The device is shared, so it is closed only while it plays this object's movie.
    if (device && device->IsPlaying() && device->Name() == m_current.m_movie) {
        device->Close();
    }
    m_position = 0.0f;
    if (m_p_active) {
        m_p_active->Hide();
    }
    m_p_active = nullptr;
}

void qcMovie::Tick()
{
    KiMovieDevice* device = KiMovieDevice::Instance();
    if (!device) {
        return;
    }
    const E::sViewport& viewport = E::Instance().Viewport();
    if (!(viewport == m_last_viewport)) {
        // The pages are released before new ones are made, so that the shared manager can go too
        // and its frame be built at the new size.
        OnResetScroller();
        OnRecreate();
        Play(m_current);
        m_last_viewport = viewport;
    }
    if (m_p_active) {
        if (m_p_active->IsFinished(m_position)) {
            // Reset before the call, because OnFinished may start nothing new; the same page then
            // scrolls again from its beginning.
            m_position = 0.0f;
            OnFinished();
        } else {
            m_position += KnTimeWin32::AppDeltaTimeSeconds() * text_scroll_rate;
        }
    }
    KcRect<int> movie;
    MovieView(movie);
    device->FitViewport(static_cast<unsigned>(movie.left), static_cast<unsigned>(movie.top));
    device->Update();
    if (m_p_active) {
        KcRect<int> text;
        TextView(text);
        m_p_active->Draw(m_position, text);
    }
}

// The talking heads.

void qcGUIMovie::OnPropertiesChanged()
{
    // Stop lets go of the active scroller before the entries that may hold it are destroyed.
    Stop();
    m_entries.clear();
    // There are six flags, so emplace_back never outgrows this and no entry moves once its
    // scroller has a window.
    m_entries.reserve(7);
    const std::pair<const bool*, const char*> flags[] = {{&m_odrik, "odrik"},   {&m_obryn, "obryn"},
                                                         {&m_ybryn, "ybryn"},   {&m_rusk, "rusk"},
                                                         {&m_ysolde, "ysolde"}, {&m_harrow, "harrow"}};
    KcRect<int> text;
    TextView(text);
    for (const auto& flag : flags) {
        if (!*flag.first) {
            continue;
        }
        cMovieText& entry = m_entries.emplace_back();
        entry.m_movie = KcString("/movies/") + flag.second;
        entry.m_text = KcString("html:/html/prison/") + flag.second;
        entry.m_scroller.Create(entry.m_text, text);
        entry.m_scroller.Hide();
    }
}

void qcGUIMovie::Stop()
{
    // An index of -1 makes the next Tick load the configuration and choose a starting entry again.
    m_index = -1;
    qcMovie::Stop();
}

void qcGUIMovie::Tick()
{
    // Done before the base Tick, so a newly chosen entry is played and drawn in the same tick.
    if (m_index == -1) {
        OnFinished();
    }
    qcMovie::Tick();
}

void qcGUIMovie::ChooseNext()
{
    if (m_index == -1) {
        StaticClass()->LoadConfiguration();
        OnPropertiesChanged();
        if (m_entries.empty()) {
            return;
        }
        KcRandom random(KnTimeWin32::SystemCycles());
        // Drawn after OnPropertiesChanged, whose Stop sets the index back to -1. The increment
        // below applies to this draw as well: with three entries, a draw of 2 becomes 3 and wraps
        // to 0.
        m_index = random.Int(0, static_cast<int>(m_entries.size()) - 1);
    }
    if (++m_index >= static_cast<int>(m_entries.size())) {
        m_index = 0;
    }
}

// With no flag set the list stays empty, no entry is chosen and nothing plays.
void qcGUIMovie::OnFinished()
{
    const int before = m_index;
    ChooseNext();
    // With a single entry the index comes round to itself, so the movie is not opened again and
    // only the text restarts.
    if (m_index != before && m_index >= 0) {
        Play(m_entries[static_cast<unsigned>(m_index)]);
    }
}

void qcGUIMovie::OnRecreate()
{
    KcRect<int> text;
    TextView(text);
    for (cMovieText& entry : m_entries) {
        entry.m_scroller.Create(entry.m_text, text);
        entry.m_scroller.Hide();
    }
}

void qcGUIMovie::OnResetScroller()
{
    for (cMovieText& entry : m_entries) {
        entry.m_scroller.Release();
    }
    // The current movie's own page counts towards the shared manager too, and would keep the old
    // one alive.
    m_current.m_scroller.Release();
}
