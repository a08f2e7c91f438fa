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

    static void SetLookup(tLookup lookup) { s_lookup = lookup; }
    static tLookup Lookup() { return s_lookup; }
    static bool Current(qsDirectorView& view) { return s_lookup && s_lookup(view); }

private:
    static inline tLookup s_lookup = nullptr;
};
