#pragma once

// What the scenery asks of the camera director, whose floor it does not see:
// the front end installs the answer when the game library loads.
struct qsDirectorView
{
    bool m_camera_changed = false;
    unsigned m_camera_flags = 0;
};

class qcDirectorView
{
public:
    // Fills the view and answers true while a director exists.
    using tLookup = bool (*)(qsDirectorView& view);
    // Adds to the director's ambient camera shake; false without a director.
    using tShake = bool (*)(float amount);

    static void SetLookup(tLookup lookup) { s_lookup = lookup; }
    static tLookup Lookup() { return s_lookup; }
    static bool Current(qsDirectorView& view) { return s_lookup && s_lookup(view); }
    static void SetShake(tShake shake) { s_shake = shake; }
    static tShake Shake() { return s_shake; }
    static bool ShakeAmbient(float amount) { return s_shake && s_shake(amount); }

private:
    static inline tLookup s_lookup = nullptr;
    static inline tShake s_shake = nullptr;
};
