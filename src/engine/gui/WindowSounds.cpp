// The sound cues every window shares: their sounds are loaded once for the class, and a cue
// asked for during a tick waits for the window manager to play it at the tick's end.

#include "engine/gui/Window.h"

#include "engine/gui/WindowShell.h"
#include "engine/render/NodeSound.h"

int KcWindow::m_queued_sound_cue = -1;
KcString KcWindow::m_sound_urls[S_Count];
KiNodeSound* KcWindow::m_sounds[S_Count] = {};

void KcWindow::RegisterSound(const KcString& request, int cue)
{
    if (!ValidCue(cue)) {
        return;
    }
    delete m_sounds[cue];
    m_sounds[cue] = nullptr;
    KiWindowShell* shell = KiWindowShell::Instance();
    if (shell && shell->CanMakeSounds()) {
        m_sounds[cue] = shell->MakeSound(request);
        m_sound_urls[cue] = request;
    }
}

void KcWindow::UnregisterSounds()
{
    for (KiNodeSound*& sound : m_sounds) {
        delete sound;
        sound = nullptr;
    }
}

bool KcWindow::QueueSound(int cue)
{
    if (!ValidCue(cue) || !m_sounds[cue]) {
        return false;
    }
    m_queued_sound_cue = cue;
    return true;
}

bool KcWindow::PlaySound(int cue, bool loop)
{
    if (!ValidCue(cue) || !m_sounds[cue]) {
        return false;
    }
    KiNodeSound* sound = m_sounds[cue];
    if (sound->IsPlaying()) {
        sound->Stop();
    }
    sound->Play(loop);
    m_queued_sound_cue = -1;
    return true;
}

bool KcWindow::StopSound(int cue)
{
    if (ValidCue(cue) && m_sounds[cue] && m_sounds[cue]->IsPlaying()) {
        m_sounds[cue]->Stop();
    }
    return true;
}

void KcWindow::PlayQueuedSoundCue()
{
    const int cue = m_queued_sound_cue;
    m_queued_sound_cue = -1;
    if (ValidCue(cue) && m_sounds[cue]) {
        PlaySound(cue, false);
    }
}

KcString KcWindow::SoundURL(int cue)
{
    return ValidCue(cue) ? m_sound_urls[cue] : KcString();
}
