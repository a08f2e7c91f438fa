/*
 * Counts updates in place of decoding a movie: opening loads the frame count, each update takes
 * one off, and the movie plays while any are left.
 */
#include "support/RecordingMovieDevice.h"

#include "support/CallLog.h"

KM_DEFINE_CLASS(KcRecordingMovieDevice, KiMovieDevice);

KcRecordingMovieDevice::KcRecordingMovieDevice()
{
    KcCallLog::Add("movie.Create");
}

KcRecordingMovieDevice::~KcRecordingMovieDevice()
{
    KcCallLog::Add("movie.Destroy");
}

void KcRecordingMovieDevice::Initialise()
{
    KcCallLog::Add("movie.Initialise");
}

void KcRecordingMovieDevice::Terminate()
{
    KcCallLog::Add("movie.Terminate");
}

bool KcRecordingMovieDevice::Update()
{
    // With three frames, the third update reaches zero; a looped movie gets its three back at
    // once, so IsPlaying stays true until Close.
    if (m_frames_left > 0 && --m_frames_left == 0 && m_looped) {
        m_frames_left = m_frames;
    }
    return true;
}

int KcRecordingMovieDevice::Open(const KcString& name, bool looped, bool)
{
    KcCallLog::Add(std::string("movie.Open ") + name.CString());
    m_looped = looped;
    // A refusal returns 1 and leaves the current movie's name and remaining frames alone.
    if (IsPlaying() || name.IsEmpty()) {
        return 1;
    }
    m_frames_left = m_frames;
    m_name = name;
    return 0;
}

void KcRecordingMovieDevice::Close()
{
    KcCallLog::Add("movie.Close");
    m_frames_left = 0;
}

void KcRecordingMovieDevice::SetViewport(const KcRect<int>& rect)
{
    if (IsPlaying()) {
        m_viewport = rect;
    }
}
