#pragma once

#include <string>
#include <vector>

// Writes LightWave scene files (the text form) with no engine code in
// between: nulls and objects with names, parents and motion keys, lights,
// and raw lines for anything else a test needs.

// One motion key: position, heading/pitch/bank in degrees, scale, the frame
// and the span shape (linear 0 makes the span ending here a spline).
struct sLWSKey
{
    float x = 0, y = 0, z = 0;
    float heading = 0, pitch = 0, bank = 0;
    float scale_x = 1, scale_y = 1, scale_z = 1;
    unsigned frame = 0;
    int linear = 0;
    float tension = 0, continuity = 0, bias = 0;

    // A pose at a frame with unit scale.
    static sLWSKey Pose(unsigned frame, float x, float y, float z, float heading = 0, float pitch = 0, float bank = 0);
};

class KcLWSWriter
{
public:
    // The header and the scene's frame range and rate.
    KcLWSWriter(float frames_per_second = 30, unsigned first_frame = 0, unsigned last_frame = 60);

    // Elements are numbered from 1 in the order they are added; parent 0
    // writes no "ParentObject" line. Without keys an element gets one key
    // at the origin, frame 0. End behaviour as in the file: 0 oscillate,
    // 1 hold, 2 repeat.
    unsigned AddNull(const std::string& name, unsigned parent = 0, const std::vector<sLWSKey>& keys = {},
                     int end_behaviour = 1);
    unsigned AddObject(const std::string& path, unsigned parent = 0, const std::vector<sLWSKey>& keys = {},
                       int end_behaviour = 1);
    // A light named by one token, with its file light type (0 distant,
    // 1 point, 2 spot) and lens-flare flag.
    unsigned AddLight(const std::string& name, int light_type = 1, bool lens_flare = false, unsigned parent = 0);
    // A camera with one key at the origin.
    unsigned AddCamera();

    // Any text, written as a line of its own.
    KcLWSWriter& Line(const std::string& text);

    unsigned ElementCount() const { return m_elements; }
    const std::string& Text() const { return m_text; }

    // A motion block as the file writes it after a motion keyword.
    static std::string MotionBlock(const std::vector<sLWSKey>& keys, int end_behaviour);

private:
    unsigned AddElement(const std::string& first_line, const char* motion_keyword, unsigned parent,
                        const std::vector<sLWSKey>& keys, int end_behaviour);

    std::string m_text;
    unsigned m_elements = 0;
};
