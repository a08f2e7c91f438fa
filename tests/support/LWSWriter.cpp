/*
 * Builds the scene as one growing string: the constructor starts m_text with the header and each
 * later call appends to its end, so call order is file order. Nulls and objects share AddElement,
 * while lights and the camera write their own blocks, and all motions go through MotionBlock. Each
 * element call returns its number, which a later call can pass as parent.
 */
#include "support/LWSWriter.h"

#include <cstdio>

namespace
{
std::string Number(float value)
{
    char text[32];
    // Nine significant digits let a float survive the trip through text unchanged, and the longest
    // result fits easily in 32 characters.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}

std::string Numbers(std::initializer_list<float> values)
{
    std::string text;
    for (float value : values) {
        // The separator goes before every value but the first, so {1, 0.5f} gives "1 0.5" with no
        // trailing space.
        text += (text.empty() ? "" : " ") + Number(value);
    }
    return text;
}
}  // namespace

sLWSKey sLWSKey::Pose(unsigned frame, float x, float y, float z, float heading, float pitch, float bank)
{
    sLWSKey key;
    key.x = x;
    key.y = y;
    key.z = z;
    key.heading = heading;
    key.pitch = pitch;
    key.bank = bank;
    key.frame = frame;
    return key;
}

KcLWSWriter::KcLWSWriter(float frames_per_second, unsigned first_frame, unsigned last_frame)
{
    m_text = "LWSC\n1\n\nFirstFrame " + std::to_string(first_frame) + "\nLastFrame " + std::to_string(last_frame) +
             "\nFrameStep 1\nFramesPerSecond " + Number(frames_per_second) + "\n\n";
}

std::string KcLWSWriter::MotionBlock(const std::vector<sLWSKey>& keys, int end_behaviour)
{
    // The 9 is the number of values written per key below; the key count follows it. An empty list
    // would write a count of 0, which AddElement avoids by passing one default key.
    std::string text = "(unnamed)\n  9\n  " + std::to_string(keys.size()) + "\n";
    for (const sLWSKey& k : keys) {
        text += "  " + Numbers({k.x, k.y, k.z, k.heading, k.pitch, k.bank, k.scale_x, k.scale_y, k.scale_z}) + "\n";
        text += "  " + std::to_string(k.frame) + " " + std::to_string(k.linear) + " " +
                Numbers({k.tension, k.continuity, k.bias}) + "\n";
    }
    return text + "EndBehavior " + std::to_string(end_behaviour) + "\n";
}

unsigned KcLWSWriter::AddElement(const std::string& first_line, const char* motion_keyword, unsigned parent,
                                 const std::vector<sLWSKey>& keys, int end_behaviour)
{
    m_text += first_line + "\nShowObject 6 2\n";
    m_text += std::string(motion_keyword) + " " +
              MotionBlock(keys.empty() ? std::vector<sLWSKey>{sLWSKey()} : keys, end_behaviour);
    if (parent != 0) {
        m_text += "ParentObject " + std::to_string(parent) + "\n";
    }
    m_text += "\n";
    // Incrementing before returning makes the first element 1, which leaves 0 free to mean no
    // parent.
    return ++m_elements;
}

unsigned KcLWSWriter::AddNull(const std::string& name, unsigned parent, const std::vector<sLWSKey>& keys,
                              int end_behaviour)
{
    return AddElement("AddNullObject " + name, "ObjectMotion", parent, keys, end_behaviour);
}

unsigned KcLWSWriter::AddObject(const std::string& path, unsigned parent, const std::vector<sLWSKey>& keys,
                                int end_behaviour)
{
    return AddElement("LoadObject " + path, "ObjectMotion", parent, keys, end_behaviour);
}

unsigned KcLWSWriter::AddLight(const std::string& name, int light_type, bool lens_flare, unsigned parent)
{
    m_text += "AddLight\nLightName " + name + "\nShowLight 0 7\nLightMotion " + MotionBlock({sLWSKey()}, 1);
    if (parent != 0) {
        m_text += "ParentObject " + std::to_string(parent) + "\n";
    }
    m_text += "LightColor 255 255 255\nLgtIntensity 1\nLightType " + std::to_string(light_type) + "\n";
    m_text += std::string("LensFlare ") + (lens_flare ? "1" : "0") + "\n\n";
    return ++m_elements;
}

unsigned KcLWSWriter::AddCamera()
{
    m_text += "ShowCamera 1 2\nCameraMotion " + MotionBlock({sLWSKey()}, 1) + "ZoomFactor 3.2\n\n";
    return ++m_elements;
}

KcLWSWriter& KcLWSWriter::Line(const std::string& text)
{
    // Raw text leaves m_elements alone, so an element written this way is not counted in the
    // numbers returned later.
    m_text += text + "\n";
    return *this;
}
