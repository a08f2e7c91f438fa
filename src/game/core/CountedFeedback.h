#pragma once

class KcForceFeedback;

// A force-feedback effect that every object of a class shares: made with the
// first of them and freed with the last, so that it does not outlive the game
// library, which may be unloaded before the process ends. A load that failed
// is tried again by the next first object.
class qcCountedFeedback
{
public:
    explicit constexpr qcCountedFeedback(const char* url) : m_url(url) {}
    qcCountedFeedback(const qcCountedFeedback&) = delete;
    qcCountedFeedback& operator=(const qcCountedFeedback&) = delete;

    void Acquire();
    void Release();
    KcForceFeedback* Effect() const { return m_p_effect; }

private:
    const char* m_url;
    unsigned m_users = 0;
    KcForceFeedback* m_p_effect = nullptr;
};
