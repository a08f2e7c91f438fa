#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/List.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"

class KcFont;
class KcString;
class KiGraphicsDevice;
class KiTextureImage;

// The single drawing front end: callers set state here and draw; the engine
// sends the graphics device only the state groups that really changed.
class KcGraphicsEngine : public KcObject
{
    KM_DECLARE_CLASS(KcGraphicsEngine);

public:
    // The numeric values are the contract with every device.
    enum eCull
    {
        C_None = 0,
        C_Clockwise = 1,
        C_Anticlockwise = 2
    };
    enum eBlend
    {
        B_None = 0,
        B_OnePlusOne = 1,
        B_AlphaPlusOne = 2,
        B_AlphaPlusInvAlpha = 3
    };
    enum eZTest
    {
        ZT_None = 0,
        ZT_Less = 1,
        ZT_LessEqual = 2,
        ZT_Greater = 3,
        ZT_GreaterEqual = 4
    };
    enum ePrimitiveType
    {
        PT_Points = 0,
        PT_LineList = 1,
        PT_LineStrip = 2,
        PT_TriangleList = 3,
        PT_TriangleFan = 4,
        PT_TriangleStrip = 5
    };
    enum eTextAlignment
    {
        AL_Left = 0,
        AL_Centre = 1,
        AL_Right = 2
    };
    enum eTextureType
    {
        TT_Colour = 0,
        TT_ColourAlpha = 1
    };
    enum eTextureQuality
    {
        TQ_Normal = 0,
        TQ_High = 1
    };

    // Dirty bits; the same bits name the groups that Push saves.
    enum eDirty : unsigned
    {
        D_LocalToWorld = 0x1,
        D_WorldToCamera = 0x2,
        D_Projection = 0x4,
        D_Camera = 0x8,
        D_ClipPlanes = 0x10,
        D_AddressPixels = 0x20,
        D_Viewport = 0x40,
        D_Cull = 0x100,
        D_Blend = 0x200,
        D_ZTest = 0x400,
        D_ZWrite = 0x800,
        D_PolygonState = 0x1000,
        D_TextureImage = 0x2000,
        D_UseTextureAlpha = 0x20000,
        D_PolygonGroup = 0x3ff00,
        D_GlobalAlpha = 0x40000,
        D_All = 0x3fffff
    };

    typedef KcGenericMatrix4x4<float> tMatrix;
    typedef KcGenericVector<float> tVector;

    struct sCamera
    {
        tVector m_eye{0, 0, 0};
        tVector m_right{1, 0, 0};
        tVector m_up{0, 1, 0};
        tVector m_forward{0, 0, 1};
        // Radians; for an orthographic camera the width of the view.
        float m_field_of_view = 0.7f;
        float m_tan_half_fov;
        float m_cot_half_fov;
        float m_sec_half_fov;
        bool m_orthographic = false;
        bool m_address_pixels = false;

        sCamera();
    };

    struct sClipPlanes
    {
        float m_near = 0.1f;
        float m_far = 10000.0f;

        bool operator==(const sClipPlanes& o) const { return m_near == o.m_near && m_far == o.m_far; }
    };

    struct sViewport
    {
        int m_x = 0, m_y = 0, m_width = 0, m_height = 0;

        bool operator==(const sViewport&) const = default;
    };

    // A texture binding that holds one reference on its image.
    class sTexture
    {
    public:
        sTexture() = default;
        explicit sTexture(KiTextureImage* image);
        // The new image is counted before the old one is released.
        sTexture(const sTexture& other);
        sTexture& operator=(const sTexture& other);
        ~sTexture();

        KiTextureImage* Image() const { return m_p_image; }

    private:
        KiTextureImage* m_p_image = nullptr;
    };

    struct sPolygonState
    {
        eCull m_cull = C_Anticlockwise;
        eBlend m_blend = B_None;
        eZTest m_z_test = ZT_LessEqual;
        bool m_z_write = true;
        bool m_use_texture_alpha = true;
        sTexture m_texture;
    };

    struct sVertexState
    {
        float m_r = 1, m_g = 1, m_b = 1;
        float m_alpha = 1;
        float m_u = 0, m_v = 0;
    };

    // Nine floats: the layout that devices read.
    struct sVertex
    {
        float m_x, m_y, m_z;
        sVertexState m_state;
    };

    struct sState
    {
        tMatrix m_local_to_world{KIdentity};
        tMatrix m_world_to_camera{KIdentity};
        tMatrix m_projection{KIdentity};
        sCamera m_camera;
        sClipPlanes m_clip_planes;
        sViewport m_viewport;
        // width / height, height / width, width / 2, height / 2
        float m_aspect = 0, m_inverse_aspect = 0, m_half_width = 0, m_half_height = 0;
        bool m_address_pixels = false;
        sPolygonState m_polygon;
        sVertexState m_vertex;
        float m_global_alpha = 1.0f;
    };

    // The shared engine, made on first use; the device should exist by then.
    static KcGraphicsEngine& Instance();

    // An independent engine. Talks to the current device, if any.
    KcGraphicsEngine();
    ~KcGraphicsEngine() override;

    const sState& State() const { return m_requested; }
    const tMatrix& LocalToWorld() const { return m_requested.m_local_to_world; }
    const sCamera& Camera() const { return m_requested.m_camera; }
    const sViewport& Viewport() const { return m_requested.m_viewport; }
    const sPolygonState& PolygonState() const { return m_requested.m_polygon; }
    float GlobalAlpha() const { return m_requested.m_global_alpha; }
    float NearClipPlane() const { return m_requested.m_clip_planes.m_near; }
    float FarClipPlane() const { return m_requested.m_clip_planes.m_far; }

    // Polygon state.
    void SetCull(eCull cull);
    void SetBlend(eBlend blend);
    void SetZTest(eZTest test);
    void SetZWrite(bool write);
    void SetUseTextureAlpha(bool use);
    // Null draws untextured.
    void SetTextureImage(KiTextureImage* image);
    void SetGlobalAlpha(float alpha);

    // Saves the groups named by the mask (local-to-world, camera, clip planes,
    // viewport, polygon state, global alpha); Pop restores the last saved set.
    void Push(unsigned mask);
    void Pop();

    // Transforms, camera, clip planes and viewport.
    void SetTransform(const tMatrix& local_to_world);
    void SetCamera(const sCamera& camera);
    void SetPixelCamera();
    void SetClipPlanes(float near_distance, float far_distance);
    void SetViewport(const sViewport& viewport, bool clear_depth);
    void SetViewportToWindow();
    const tMatrix& WorldToCamera();
    const tMatrix& CameraToScreen();
    const tMatrix& WorldToScreen();

    // Points through a screen transform to viewport pixels, depth in z.
    // The single form answers whether the point lies in the view volume.
    bool TransformToViewport(const tMatrix& screen, tVector& point) const;
    void TransformToViewport(const tMatrix& screen, KcArray<tVector>& points) const;

    // True when certainly outside (world coordinates).
    bool OutsideViewFrustrum(const tVector& point);
    bool OutsideViewFrustrum(const tVector& centre, float radius);

    // Vertex state, read when vertices are added.
    void SetColour(const KcColour& colour);
    void SetColour(float r, float g, float b);
    KcColour Colour() const;
    void SetAlpha(float alpha);
    void SetTexCoord(float u, float v);

    // Immediate mode.
    void Begin(ePrimitiveType type);
    void AddVertex(float x, float y, float z);
    void AddVertex(const tVector& position);
    void AddVertex(const sVertex& vertex);
    void End();

    // 2D drawing in the current camera, normally the pixel camera.
    void SetLineWidth(float width);
    void SetLineFadeWidth(float width);
    void SetChordTolerance(float tolerance);
    void DrawLines(const float* points, unsigned n);
    void DrawFilledRect(float left, float top, float right, float bottom);
    void DrawFilledRect(const KcRect<float>& rect);
    void DrawEllipse(float cx, float cy, float rx, float ry, float start_angle, float end_angle);
    void DrawCircle(float cx, float cy, float radius);
    void DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font, eTextAlignment alignment);

private:
    // What one Push saved: only the groups named by its mask are meaningful.
    struct sPushed
    {
        unsigned m_mask;
        tMatrix m_local_to_world;
        sCamera m_camera;
        sViewport m_viewport;
        sClipPlanes m_clip_planes;
        sPolygonState m_polygon;
        float m_global_alpha;
    };

    void Mark(unsigned bits) { m_dirty |= bits; }
    void UpdateCamera();
    void BuildCameraMatrix();
    void BuildProjectionMatrix();
    void CheckDirtyStates(unsigned mask);
    void DispatchState(bool force);
    void DispatchTransforms(KiGraphicsDevice& device);
    void DispatchPolygonState(KiGraphicsDevice& device);
    void Translucent(eBlend blend);
    // A strip with two vertices per point, offset along the mitre vectors.
    void RenderLines(const float* points, unsigned n, float alpha_plus, float alpha_minus, float offset, float width);
    void DrawSoftOutline(const float* points, unsigned n, float inner_offset);
    void AddVertexWithAlpha(float x, float y, float alpha);

    sState m_requested;
    sState m_mirror;
    unsigned m_dirty = 0;
    bool m_device_stale = true;
    bool m_clear_depth = false;
    KcStack<sPushed> m_pushed;
    ePrimitiveType m_primitive_type = PT_Points;
    KcArray<sVertex> m_vertices;
    bool m_world_to_screen_dirty = true;
    tMatrix m_world_to_screen{KIdentity};
    float m_line_width = 1.0f;
    float m_line_fade_width = 0.0f;
    float m_chord_tolerance_squared = 100.0f;
};
