#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/List.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Object.h"
#include "engine/utils/Plane.h"
#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"

#include <vector>

class KcFont;
class KcString;
class KiGraphicsDevice;
class KiPrimitive;
class KiSurface;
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
    enum eTextureAddress
    {
        TA_Tile = 0,
        TA_Clamp = 1,
        TA_Wrap = 2
    };
    enum eTextureFilter
    {
        TF_None = 0,
        TF_Linear = 1
    };
    enum eTextureType
    {
        TT_Colour = 0,
        TT_ColourAlpha = 1
    };
    // Any value <= 0 counts as normal, any value > 0 as high.
    enum eTextureQuality
    {
        TQ_Normal = 0,
        TQ_High = 1
    };
    enum eRenderFill
    {
        RF_Points = 0,
        RF_Solid = 1,
        RF_Wireframe = 2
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
        D_TransformGroup = 0x7f,
        D_Lights = 0x80,
        D_Cull = 0x100,
        D_Blend = 0x200,
        D_ZTest = 0x400,
        D_ZWrite = 0x800,
        D_PolygonState = 0x1000,
        D_TextureImage = 0x2000,
        D_TextureFilter = 0x4000,
        D_TextureAddressU = 0x8000,
        D_TextureAddressV = 0x10000,
        D_TextureAddress = 0x18000,
        D_Texture = 0x1e000,
        D_UseTextureAlpha = 0x20000,
        D_PolygonGroup = 0x3ff00,
        D_GlobalAlpha = 0x40000,
        D_FogParameters = 0x80000,
        D_FogEnabled = 0x100000,
        D_FillStyle = 0x200000,
        D_LateGroup = 0x3c0000,
        D_All = 0x3fffff
    };

    // The cached combinations of the transforms.
    enum eDerivedTransform
    {
        DT_LocalToCamera = 0,
        DT_LocalToScreen = 1,
        DT_WorldToScreen = 2,
        DT_WorldToLocal = 3,
        DT_CameraToWorld = 4,
        DT_CameraToLocal = 5,
        DT_Count = 6
    };

    typedef KcGenericMatrix4x4<float> tMatrix;
    typedef KcGenericVector<float> tVector;
    typedef KcGenericPlane<float> tPlane;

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
        // World space; meaningful while enabled.
        tPlane m_user_plane{tVector(0, 0, 0), 0};
        bool m_user_plane_enabled = false;

        // The enabled flag is not compared.
        bool operator==(const sClipPlanes& o) const
        {
            return m_near == o.m_near && m_far == o.m_far && m_user_plane == o.m_user_plane;
        }
    };

    struct sViewport
    {
        int m_x = 0, m_y = 0, m_width = 0, m_height = 0;

        bool operator==(const sViewport&) const = default;
    };

    struct sLight
    {
        enum eType
        {
            LT_Directional = 0,
            LT_Directional2 = 1,
            LT_Point = 2
        };

        eType m_type = LT_Point;
        KcColour m_colour{1.0f, 1.0f, 1.0f};
        tVector m_position{0, 0, 0};
        tVector m_direction{0, 0, 0};
        float m_range = 100.0f;
    };

    // All the lights of the scene; copies take only the lights held.
    struct sLightList
    {
        static constexpr unsigned max_lights = 128;

        sLight m_lights[max_lights];
        unsigned m_count = 0;

        sLightList() = default;
        sLightList(const sLightList& other) { *this = other; }
        sLightList& operator=(const sLightList& other);
    };

    struct sFogParameters
    {
        float m_r = 1, m_g = 1, m_b = 1;
        float m_start = 0.0f;
        float m_end = 1000.0f;
    };

    // A texture binding that holds one reference on its image.
    class sTexture
    {
    public:
        sTexture() = default;
        explicit sTexture(KiTextureImage* image, eTextureAddress u = TA_Tile, eTextureAddress v = TA_Tile,
                          eTextureFilter filter = TF_Linear);
        // Loads the image through the current device; without a device the
        // binding has no image.
        sTexture(const KcString& name, const KcString& alpha_name, eTextureAddress u, eTextureAddress v,
                 eTextureType type, eTextureFilter filter, eTextureQuality quality, bool mipmaps);
        // The new image is counted before the old one is released.
        sTexture(const sTexture& other);
        sTexture& operator=(const sTexture& other);
        ~sTexture();

        KiTextureImage* Image() const { return m_p_image; }
        void SetImage(KiTextureImage* image);

        eTextureAddress m_address_u = TA_Tile;
        eTextureAddress m_address_v = TA_Tile;
        eTextureFilter m_filter = TF_Linear;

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

        sPolygonState() = default;
        sPolygonState(eCull cull, eBlend blend, eZTest z_test, bool z_write, bool use_texture_alpha,
                      const sTexture& texture)
            : m_cull(cull), m_blend(blend), m_z_test(z_test), m_z_write(z_write),
              m_use_texture_alpha(use_texture_alpha), m_texture(texture)
        {}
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
        sLightList m_lights;
        sPolygonState m_polygon;
        sVertexState m_vertex;
        float m_global_alpha = 1.0f;
        sFogParameters m_fog;
        eRenderFill m_fill = RF_Solid;
        bool m_fog_enabled = false;
        bool m_address_pixels = false;
    };

    // The shared engine, made on first use; the device should exist by then.
    static KcGraphicsEngine& Instance();

    // An independent engine. Talks to the current device, if any.
    KcGraphicsEngine();
    ~KcGraphicsEngine() override;

    const sState& State() const { return m_requested; }
    const tMatrix& LocalToWorld() const { return m_requested.m_local_to_world; }
    const sCamera& Camera() const { return m_requested.m_camera; }
    bool AddressPixels() const { return m_requested.m_address_pixels; }
    float NearClipPlane() const { return m_requested.m_clip_planes.m_near; }
    float FarClipPlane() const { return m_requested.m_clip_planes.m_far; }
    bool IsClipPlaneEnabled() const { return m_requested.m_clip_planes.m_user_plane_enabled; }
    const tPlane& ClippingPlane() const { return m_requested.m_clip_planes.m_user_plane; }
    const sViewport& Viewport() const { return m_requested.m_viewport; }
    const sLightList& Lights() const { return m_requested.m_lights; }
    const KcCompactArray<sLight>& ActiveLights() const { return m_active_lights; }
    const sPolygonState& PolygonState() const { return m_requested.m_polygon; }
    float GlobalAlpha() const { return m_requested.m_global_alpha; }
    bool FogEnabled() const { return m_requested.m_fog_enabled; }
    const sFogParameters& FogParameters() const { return m_requested.m_fog; }
    eRenderFill RenderFillStyle() const { return m_requested.m_fill; }
    unsigned TrianglesRendered() const { return m_triangles_rendered; }

    // Polygon state; with Push and Pop, defined in GraphicsEngineState.cpp.
    void SetPolygonState(const sPolygonState& state);
    void SetCull(eCull cull);
    void SetBlend(eBlend blend);
    void SetZTest(eZTest test);
    void SetZWrite(bool write);
    void SetUseTextureAlpha(bool use);
    // Null draws untextured.
    void SetTextureImage(KiTextureImage* image);
    // Unbinds the texture image from the requested state and from the state
    // last sent, which otherwise keep the last image drawn counted until the
    // frame ends, so that purging the resources can free it at once.
    void ReleaseTextureImage();
    void SetTextureAddress(eTextureAddress u, eTextureAddress v);
    void SetTextureFilter(eTextureFilter filter);
    void SetTexture(const sTexture& texture);
    // Applied to every vertex alpha; never sent to the device.
    void SetGlobalAlpha(float alpha);
    void EnableFog(bool enable);
    void SetFogParameters(const sFogParameters& fog);
    void SetRenderFillStyle(eRenderFill fill);

    // Saves the groups named by the mask; Pop restores the last saved set.
    // A Pop without a Push does nothing.
    void Push(unsigned mask);
    void Pop();

    // Transforms, cameras, clip planes and the viewport; defined in
    // GraphicsEngineCameras.cpp.
    void SetTransform(const tMatrix& local_to_world);
    // The given transform is applied first, in local space.
    void ConcatenateTransform(const tMatrix& transform);
    void SetIdentityTransform();
    const tMatrix& WorldToCamera();
    const tMatrix& CameraToScreen();
    const tMatrix& DerivedTransform(eDerivedTransform index);
    const tMatrix& LocalToCamera() { return DerivedTransform(DT_LocalToCamera); }
    const tMatrix& LocalToScreen() { return DerivedTransform(DT_LocalToScreen); }
    const tMatrix& WorldToScreen() { return DerivedTransform(DT_WorldToScreen); }
    const tMatrix& WorldToLocal() { return DerivedTransform(DT_WorldToLocal); }
    const tMatrix& CameraToWorld() { return DerivedTransform(DT_CameraToWorld); }
    const tMatrix& CameraToLocal() { return DerivedTransform(DT_CameraToLocal); }

    // Camera and clip planes.
    void SetCamera(const sCamera& camera);
    void SetPinholeCamera(const tVector& eye, const tVector& target, const tVector& up, float field_of_view);
    void SetPixelCamera();
    void SetAddressPixels(bool address_pixels);
    void SetClipPlanes(const sClipPlanes& planes);
    void SetClipPlanes(float near_distance, float far_distance);
    // With the user plane (world space) enabled.
    void SetClipPlanes(float near_distance, float far_distance, const tPlane& user_plane);

    // Viewport; a change alone keeps the projection.
    void SetViewport(const sViewport& viewport, bool clear_depth);
    void SetViewportToWindow();

    // Points to viewport pixels (relative to its top left), screen depth in
    // z; the single forms answer whether the point lies in the view volume.
    // The checked forms change the point only when it does.
    bool TransformLocalToViewport(tVector& point) { return TransformToViewport(LocalToScreen(), point); }
    bool TransformWorldToViewport(tVector& point) { return TransformToViewport(WorldToScreen(), point); }
    void TransformLocalToViewport(KcArray<tVector>& points) { TransformToViewport(LocalToScreen(), points); }
    void TransformWorldToViewport(KcArray<tVector>& points) { TransformToViewport(WorldToScreen(), points); }
    bool TransformLocalToViewportChecked(tVector& point) { return TransformToViewportChecked(LocalToScreen(), point); }
    bool TransformWorldToViewportChecked(tVector& point) { return TransformToViewportChecked(WorldToScreen(), point); }
    float TransformLocalToCameraZ(const tVector& point) { return ScreenDepth(LocalToScreen(), point); }
    float TransformWorldToCameraZ(const tVector& point) { return ScreenDepth(WorldToScreen(), point); }
    bool TransformToViewport(const tMatrix& screen, tVector& point) const;
    void TransformToViewport(const tMatrix& screen, KcArray<tVector>& points) const;
    bool TransformToViewportChecked(const tMatrix& screen, tVector& point) const;

    // True when certainly outside (world coordinates); a point or sphere
    // that cannot be compared counts as outside.
    bool OutsideViewFrustrum(const tVector& point);
    bool OutsideViewFrustrum(const tVector& centre, float radius);
    // Estimated sizes in pixels.
    float PixelRadius(const tVector& centre, float radius) const;
    float PixelDistance(float size, float distance) const;

    // Lights: the scene's list and the device's active selection, sent with
    // the next surfaces. Defined in GraphicsEngineLights.cpp.
    void ClearLights();
    void AddLight(const sLight& light);
    void ActivateLights();
    // Directional lights first, then the point lights reaching the sphere.
    void ActivateLightsNear(const tVector& centre, float radius);

    // Frames; defined in GraphicsEngineFrames.cpp.
    void BeginFrame();
    void EndFrame();

    // Vertex state, read when vertices are added, immediate mode, captured
    // primitives and surfaces; defined in GraphicsEngineImmediate.cpp.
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
    void AddVertices(const sVertex* vertices, unsigned count);
    // Room for count more vertices, for the caller to fill; valid until the
    // next vertex is added.
    sVertex* AppendVertices(unsigned count)
    {
        const unsigned first = m_vertices.Count();
        // Within the room held, nothing grows or overflows.
        if (count <= m_vertices.Capacity() - first) {
            m_vertices.SetSize(first + count);
            return m_vertices.begin() + first;
        }
        return AppendVerticesGrowing(count);
    }
    void AddVertices(const KcArray<sVertex>& vertices);
    // The open primitive's vertices so far.
    unsigned OpenVertexCount() const { return m_vertices.Count(); }
    const sVertex* OpenVertices() const { return m_vertices.begin(); }
    void End();
    // Closes the primitive undrawn and hands it to the device; the caller
    // owns the result.
    KiPrimitive* Capture();
    // Between these, triangle lists that follow one another in one state
    // reach the device as one list: the same triangles in the same order, in
    // fewer draws. Whatever else reaches the device (a state change, another
    // kind of draw, a frame's end) sends the list held so far first. A batch
    // begun inside another joins it.
    void BeginBatch();
    void EndBatch();
    unsigned RenderPrimitive(KiPrimitive& primitive);
    unsigned RenderSurfaces(KiSurface** surfaces, unsigned count);

    // 2D shapes, defined in GraphicsEngine2D.cpp.
    // What follows is drawn flat in pixels of the current viewport, whatever
    // was drawn before: the pixel camera, no transform, depth test, depth
    // write or culling, in white; blending, alpha and textures are left.
    void SetPixelState();
    // What follows is drawn over everything in window pixels: the pixel
    // state over the whole window, opaque without blending, textures
    // unfiltered and without their alpha. The window manager and the mouse
    // draw so.
    void SetOverlayState();
    // 2D drawing in the current camera, normally the pixel camera.
    void SetLineWidth(float width);
    void SetLineFadeWidth(float width);
    float LineWidth() const { return m_line_width; }
    float LineFadeWidth() const { return m_line_fade_width; }
    void SetChordTolerance(float tolerance);
    // The alphas are factors of the solid part's alpha at either end.
    void DrawLine(float x1, float y1, float x2, float y2, float start_alpha, float end_alpha);
    // n segments through n + 1 points given as x, y pairs.
    void DrawLines(const float* points, unsigned n);
    void DrawRect(float left, float top, float right, float bottom);
    void DrawRect(const KcRect<int>& rect);
    void DrawRect(const KcRect<float>& rect);
    void DrawFilledRect(float left, float top, float right, float bottom);
    void DrawFilledRect(const KcRect<int>& rect);
    void DrawFilledRect(const KcRect<float>& rect);
    // Hermite arcs from end points and tangent directions, or directions as
    // angles. Angles are radians clockwise from straight up.
    void DrawArc(float x1, float y1, float tx1, float ty1, float x2, float y2, float tx2, float ty2);
    void DrawArc(float x1, float y1, float angle1, float x2, float y2, float angle2);
    void DrawEllipse(float cx, float cy, float rx, float ry, float start_angle, float end_angle);
    void DrawCircle(float cx, float cy, float radius);
    void DrawFilledEllipse(float cx, float cy, float rx, float ry, float start_angle, float end_angle);
    void DrawFilledCircle(float cx, float cy, float radius);
    // A textured quad; no texture image is bound afterwards.
    void BillBoard(float x, float y, float z, float width, float height, KiTextureImage* image,
                   const KcRect<float>& area);
    // The point is the top of the text line. Defined with the fonts
    // (gui/GraphicsEngine.cpp).
    void DrawCharacter(const KcPoint<float>& point, char c, KcFont* font);
    void DrawCharacter(const KcPoint<float>& point, char c, KcFont* font, const KcRect<float>& clip);
    void DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font, eTextAlignment alignment);
    void DrawText(const KcPoint<float>& point, const KcString& text, KcFont* font, const KcRect<float>& clip,
                  eTextAlignment alignment);

private:
    void Mark(unsigned bits) { m_dirty |= bits; }
    // A value that is already requested changes nothing to send.
    template<class T>
    void SetPolygonField(T& field, T value, unsigned bit)
    {
        if (field != value) {
            field = value;
            Mark(bit);
        }
    }
    // GraphicsEngineCameras.cpp.
    void LocalToWorldChanged();
    // Rebuilds the camera matrices when the camera or clip planes changed.
    void UpdateCamera()
    {
        if (m_dirty & D_Camera) {
            RebuildCamera();
        }
    }
    void RebuildCamera();
    void BuildCameraMatrix();
    void BuildProjectionMatrix();
    void UpdateDerivedTransform(eDerivedTransform index);
    float ScreenDepth(const tMatrix& screen, const tVector& point) const;
    // GraphicsEngineState.cpp.
    bool MatchesMirror(unsigned bit) const;
    void CheckDirtyStates(unsigned mask);
    // Every draw comes here first: with nothing dirty and the device up to
    // date, there is nothing to send.
    void DispatchState(bool force)
    {
        if (force || m_dirty != 0 || m_device_stale || IsDeviceNew()) {
            DispatchChangedState(force);
        }
    }
    bool IsDeviceNew() const;
    void DispatchChangedState(bool force);
    void UpdateMirror();
    void DispatchTransforms(KiGraphicsDevice& device);
    void DispatchPolygonState(KiGraphicsDevice& device);
    void DispatchLateGroup(KiGraphicsDevice& device);
    // GraphicsEngineFrames.cpp.
    void ReleaseMirrorTexture();
    // GraphicsEngineLights.cpp.
    void StartLightSelection(bool near);
    void ActivateLight(const sLight& light, unsigned limit);
    // GraphicsEngineImmediate.cpp.
    bool ApplyFogFade(eBlend blend);
    void Translucent(eBlend blend);
    sVertex* AppendVerticesGrowing(unsigned count);
    // Adds the ended list to the batch's held list.
    void Hold();
    void SendHeld();
    // GraphicsEngine2D.cpp.
    // A strip with two vertices per point, offset along the mitre vectors.
    void RenderLines(const float* points, unsigned n, float alpha_plus, float alpha_minus, float offset, float width);
    void DrawSoftOutline(const float* points, unsigned n, float inner_offset);
    void AddVertexWithAlpha(float x, float y, float alpha);
    struct sCurvePoint
    {
        KcPoint<float> m_point;
        float m_parameter;
    };
    // Fills m_outline with x, y pairs along the curve.
    template<class tAt, class tMustSplit>
    void SubdivideCurve(const tAt& at, float t0, float t1, const tMustSplit& must_split);
    void EllipseOutline(float cx, float cy, float rx, float ry, float a0, float a1);
    unsigned OutlineSegments() const { return static_cast<unsigned>(m_outline.size() / 2 - 1); }

    sState m_requested;
    sState m_mirror;
    // The mirror let go of its texture at a frame's end: the device may still
    // hold that image, so no requested image matches the mirror's.
    bool m_mirror_texture_released = false;
    unsigned m_dirty = 0;
    unsigned m_triangles_rendered = 0;
    // The device's scene state was changed behind the engine's back (a frame
    // began, shaders ran); the state of a device made since the last dispatch
    // is not known at all.
    bool m_device_stale = true;
    unsigned m_device_generation = 0;
    bool m_clear_depth = false;

    // One stack per group, and the masks of the pushes: arrays, so that a
    // push into the room of earlier ones allocates nothing.
    KcArray<tMatrix> m_pushed_transforms;
    KcArray<sCamera> m_pushed_cameras;
    KcArray<sViewport> m_pushed_viewports;
    KcArray<sClipPlanes> m_pushed_clip_planes;
    KcArray<sLightList> m_pushed_lights;
    KcArray<sPolygonState> m_pushed_polygon_states;
    KcArray<float> m_pushed_global_alphas;
    KcArray<sFogParameters> m_pushed_fog_parameters;
    KcArray<bool> m_pushed_fog_enabled;
    KcArray<eRenderFill> m_pushed_fill_styles;
    KcArray<unsigned> m_pushed_masks;

    bool m_active_lights_changed = true;
    bool m_near_selection = false;
    tVector m_near_centre{0, 0, 0};
    float m_near_radius = 0.0f;
    KcCompactArray<sLight> m_active_lights;

    bool m_in_primitive = false;
    ePrimitiveType m_primitive_type = PT_Points;
    KcArray<sVertex> m_vertices;
    // The batch's triangle list not yet drawn.
    KcArray<sVertex> m_held;
    unsigned m_batch_depth = 0;

    unsigned m_derived_dirty = 0;
    tMatrix m_derived[DT_Count] = {tMatrix(KIdentity), tMatrix(KIdentity), tMatrix(KIdentity),
                                   tMatrix(KIdentity), tMatrix(KIdentity), tMatrix(KIdentity)};

    float m_line_width = 1.0f;
    float m_line_fade_width = 0.0f;
    float m_chord_tolerance_squared = 100.0f;
    // The 2-D shapes' working room, kept from shape to shape so that drawing
    // allocates nothing once warm.
    std::vector<sCurvePoint> m_curve_done;
    std::vector<sCurvePoint> m_curve_pending;
    std::vector<float> m_outline;
    KcArray<KcPoint<float>> m_line_points;
    KcArray<KcPoint<float>> m_line_normals;
};
