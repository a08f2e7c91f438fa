#pragma once

#include <memory>
#include <string>

#include "engine/gui/Font.h"
#include "support/RecordingGraphicsDevice.h"

// A fixed-width font for drawing tests: every printable character is 6 wide
// with a cell and black box from 8 above to 2 below the baseline, and the
// left texture coordinate of each glyph is its code / 256, so that drawn
// text can be read back from the recorded vertices.
constexpr float test_glyph_width = 6.0f;
constexpr float test_font_height = 10.0f;
constexpr unsigned test_font_ascent = 8;
std::unique_ptr<KcFont> KMakeTestFont();

// Frees every resource nothing counts any more, fonts and textures that the
// screens of a test drew with included.
void KPurgeTestResources();

// The text of a recorded text primitive, and the top-left corner of its
// first glyph.
std::string KDecodeText(const KcRecordingGraphicsDevice::sPrimitive& primitive);
KcPoint<float> KTextOrigin(const KcRecordingGraphicsDevice::sPrimitive& primitive);

// The x and y extent of a primitive's vertices.
KcRect<float> KBoundsOf(const KcRecordingGraphicsDevice::sPrimitive& primitive);

// Makes the recording device current for the life of the fixture.
class KcRecordingDeviceScope
{
public:
    explicit KcRecordingDeviceScope(unsigned width = 640, unsigned height = 480);
    ~KcRecordingDeviceScope();
    KcRecordingDeviceScope(const KcRecordingDeviceScope&) = delete;
    KcRecordingDeviceScope& operator=(const KcRecordingDeviceScope&) = delete;

    KcRecordingGraphicsDevice& operator*() const { return *m_p_device; }
    KcRecordingGraphicsDevice* operator->() const { return m_p_device; }

private:
    KcRecordingGraphicsDevice* m_p_device;
};
