#pragma once

class KcForceFeedback;

// The force-feedback effect that every system of one class plays: made with
// the first live system and freed with the last, so that it does not outlive
// the game library, which may be unloaded before the process ends.
class qcSharedRumble
{
public:
    explicit qcSharedRumble(const char* url) : m_url(url) {}
    qcSharedRumble(const qcSharedRumble&) = delete;
    qcSharedRumble& operator=(const qcSharedRumble&) = delete;

    void Acquire();
    void Release();
    // Null while no system lives or when the effect did not load.
    KcForceFeedback* Effect() const { return m_p_effect; }
    unsigned Users() const { return m_users; }

private:
    const char* m_url;
    unsigned m_users = 0;
    KcForceFeedback* m_p_effect = nullptr;
};
