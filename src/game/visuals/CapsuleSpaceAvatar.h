#pragma once

#include <array>
#include <vector>

#include "engine/render/Envelope.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"

class KcLightNode;

// The inside of capsule space, drawn around the camera: an endless tunnel
// of jagged rings streaming past, two glowing layers on its walls, three
// crossed ribbons of light down the middle, sparks about the walls, two
// great flares far ahead and behind and a flickering orange light. Every
// ring, flare and the light are made once; a frame allocates nothing.
class qcCapsuleSpaceAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcCapsuleSpaceAvatar);

public:
    static constexpr unsigned ring_count = 99;
    static constexpr unsigned ring_vertices = 33;
    static constexpr float narrow_inner = 600, narrow_outer = 640;
    static constexpr float wide_inner = 960, wide_outer = 1000;
    // A ring that passes this depth is reborn beyond the farthest.
    static constexpr float behind = -36000;
    static constexpr float ring_spacing = 1000;
    static constexpr const char* tunnel_url = "texture:/images/sfx/capsule_tunnel";
    static constexpr const char* tunnel2_url = "texture:/images/sfx/capsule_tunnel2";
    static constexpr const char* beam_url = "texture:/images/sfx/capsule_beam";

    enum eRingKind : unsigned
    {
        RK_Keep = 0,
        RK_Narrow = 1,
        RK_Wide = 2
    };

    struct sRingVertex
    {
        float m_x, m_y, m_z, m_w;
    };
    struct sRing
    {
        std::array<sRingVertex, ring_vertices> m_vertices;
        // A point near the ring where a spark sits.
        tVector m_centre;
        // Across (x, y) and the depth (z).
        tVector m_offset;
        float m_v;
        bool m_narrow;
        // Sideways shifts of the ribbons at this ring.
        tVector m_drift;
        float m_ribbon_width;
    };

    qcCapsuleSpaceAvatar();
    qcCapsuleSpaceAvatar(const qcCapsuleSpaceAvatar& other);
    ~qcCapsuleSpaceAvatar() override;

    qcCapsuleSpaceAvatar* Clone() const override { return new qcCapsuleSpaceAvatar(*this); }
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // Moves the rings on by a frame of dt seconds, those passed reborn ahead.
    void UpdateRings(float dt);
    // Makes the ring anew at the depth, narrow, wide or as it was.
    void GenerateRing(sRing& ring, float depth, unsigned kind);

    const sRing& Ring(unsigned index) const { return m_rings[index]; }
    unsigned Head() const { return m_head; }
    unsigned Last() const { return m_last; }
    float Scroll() const { return m_scroll; }
    const KcLightNode* Light() const { return m_p_light; }
    const KcEnvelope& Flicker() const { return m_flicker; }

    // The point the rings' centres wander from, shared by every tunnel.
    static tVector& WanderPoint();

private:
    void Reset();
    void MakeFlares();
    void MakeFlicker();
    void PlaceSparks();
    void WallPass(KcGraphicsEngine& engine, float scale, float offset);
    void RibbonPass(KcGraphicsEngine& engine);
    void Ribbon(KcGraphicsEngine& engine, const tVector& shift, const tVector& half_width);

    KcLightNode* m_p_light = nullptr;
    float m_scroll = 0;
    unsigned m_head = 0;
    unsigned m_last = ring_count - 1;
    std::array<sRing, ring_count> m_rings{};
    KcEnvelope m_flicker;
    // The walls' vertices of one pass, ring by ring, made once a pass and
    // copied into the strips, each of which takes two rings.
    std::vector<KcGraphicsEngine::sVertex> m_wall;
};
