#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Object.h"

#include <vector>

class KcWindow;
class KcWindowManager;
class qcWindowAvatarFactory;

// One scrolling HTML page: a container window off screen holding a text
// window that starts one page below the visible area. All scrollers share
// one window manager, made with the first and deleted with the last.
class qcScroller : public KcObject
{
    KM_DECLARE_CLASS(qcScroller);

public:
    qcScroller() = default;
    // A copy is a new scroller with no window of its own.
    qcScroller(const qcScroller&) : KcObject() {}
    qcScroller& operator=(const qcScroller&) { return *this; }
    ~qcScroller() override;

    // The page at the URL, to be shown inside the rectangle; hidden.
    bool Create(const KcString& url, const KcRect<int>& rect);
    void Release();
    // The container at the rectangle, scrolled to the position.
    void Draw(float position, const KcRect<int>& rect);
    void Show();
    void Hide();
    bool IsFinished(float position) const { return position >= m_end; }
    float End() const { return m_end; }

private:
    KcWindow* Container() const;

    unsigned m_window = 0;
    float m_end = 0.0f;

    static inline unsigned m_count = 0;
    static inline KcWindowManager* m_p_manager = nullptr;
    static inline qcWindowAvatarFactory* m_p_factory = nullptr;
};

// A movie with its subtitle page: the movie in a 400-pixel square beside
// the vertical shady bar, the page scrolling below it; both start again
// when the display changes.
class qcMovie : public KcObject
{
    KM_DECLARE_CLASS(qcMovie);

public:
    struct cMovieText
    {
        KcString m_movie;
        KcString m_text;
        qcScroller m_scroller;
    };

    ~qcMovie() override;

    virtual void Play() { Play(m_current); }
    virtual void Play(const KcString& movie, const KcString& text);
    virtual void Stop();
    virtual void Pause() { Stop(); }
    virtual void Tick();
    virtual const KcRect<int>& MovieBottom() const { return m_movie_rect; }
    virtual void OnFinished() {}
    virtual void OnRecreate() { Recreate(); }
    virtual void OnResetScroller() { m_current.m_scroller.Release(); }

    void Play(cMovieText& entry);
    void MovieView(KcRect<int>& rect);
    void TextView(KcRect<int>& rect);
    void Recreate();

    const cMovieText& Current() const { return m_current; }
    float Position() const { return m_position; }

    // Shared by every movie; only ever narrows.
    static inline unsigned m_narrowest_bar_edge = 100000;

protected:
    cMovieText m_current;

private:
    float m_position = 0.0f;
    qcScroller* m_p_active = nullptr;
    KcGraphicsEngine::sViewport m_last_viewport{};
    KcRect<int> m_movie_rect;
};

// The PDA's talking heads: an endless round of the movies the six flags of
// its configuration section choose, from a random one on.
class qcGUIMovie : public qcMovie
{
    KM_DECLARE_CLASS(qcGUIMovie);
    KM_DECLARE_PROPERTIES()

public:
    void OnPropertiesChanged() override;
    void Stop() override;
    void Tick() override;
    void OnFinished() override;
    void OnRecreate() override;
    void OnResetScroller() override;

    int Index() const { return m_index; }
    unsigned EntryCount() const { return static_cast<unsigned>(m_entries.size()); }

    static inline bool m_odrik = false;
    static inline bool m_obryn = false;
    static inline bool m_ybryn = false;
    static inline bool m_rusk = false;
    static inline bool m_ysolde = false;
    static inline bool m_harrow = false;

private:
    void ChooseNext();

    // Room for every flag is made first: an entry's scroller window stays
    // its own only while the entry does not move.
    std::vector<cMovieText> m_entries;
    int m_index = -1;
};
