#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Object.h"
#include "engine/utils/Vector.h"

class KiParticleDraw;
class KiParticleDynamics;
class KiSceneNode;

// The base particle record: the life left in seconds.
struct KiParticle
{
    float m_age;

    void AgeStep(float dt) { m_age -= dt; }
};

// The record the standard dynamics stores and the draw objects read:
// thirteen four-byte fields, so that 78 fit a 4,096-byte pool block.
struct KcParticleBasic : KiParticle
{
    KcGenericVector<float> m_position;
    KcGenericVector<float> m_previous_position;
    KcGenericVector<float> m_velocity;
    float m_angle;
    float m_spin;
    unsigned m_serial;

    // The next value of the process-wide counter that every new particle
    // takes.
    static unsigned NextSerial();
};

static_assert(sizeof(KcParticleBasic) == 52, "particle records are thirteen four-byte fields");

// Owns a dynamics and a draw object and drives them each frame from the
// transform its scene node gives it.
class KiParticleEmitter : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiParticleEmitter);
    KM_DECLARE_PROPERTIES();

public:
    typedef KcGenericVector<float> tVector;
    typedef KcGenericMatrix3x3<float> tMatrix;

    ~KiParticleEmitter() override;

    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void OnTick() = 0;
    virtual void OnDisplay() = 0;

    // Null for a template that is missing, names no class or a class of
    // another kind (which is deleted).
    static KiParticleEmitter* Create(const KcString& url);

    // The emitter owns what it is given and deletes what it held.
    void SetDynamics(KiParticleDynamics* dynamics);
    void SetDraw(KiParticleDraw* draw);
    KiParticleDynamics* Dynamics() const { return m_p_dynamics; }
    KiParticleDraw* Draw() const { return m_p_draw; }

    void SetTransform(const tVector& position, const tMatrix& orientation, const tVector& scale,
                      const tVector& velocity);
    void SetTime(float time) { m_time = m_remaining = time; }
    void Reset();

    const tVector& Position() const { return m_position; }
    const tVector& Scale() const { return m_scale; }
    const tMatrix& Orientation() const { return m_orientation; }
    const tVector& Velocity() const { return m_velocity; }
    float Time() const { return m_time; }
    float Remaining() const { return m_remaining; }
    bool FixedParticles() const { return m_fixed_particles != 0; }
    bool RespectOrientation() const { return m_respect_orientation; }

    bool Eternal() const { return m_time == 0.0f; }
    // From 1 at the start down to 0; 0 for an eternal emitter.
    float Age() const;
    // Eternal, or particles are born or alive; never without a dynamics
    // object unless eternal.
    bool IsActive() const;
    // A particle position placed in the world.
    tVector Transform(const tVector& p) const;
    // The point rotated by the orientation (whatever respect_orientation says).
    tVector Rotate(const tVector& p) const;
    float DrawRadius() const;
    float Radius() const;

protected:
    KiParticleEmitter();
    // Properties and clones of the two parts; the transform starts anew.
    KiParticleEmitter(const KiParticleEmitter& other);
    KiParticleEmitter& operator=(const KiParticleEmitter&) = delete;

    void DefaultBegin();
    void DefaultEnd();
    void DefaultOnTick();
    void DefaultOnDisplay();

private:
    KiParticleDynamics* m_p_dynamics;
    KiParticleDraw* m_p_draw;
    float m_remaining;
    tVector m_position;
    tVector m_scale;
    tMatrix m_orientation;
    tVector m_velocity;
    float m_time;
    int m_fixed_particles;
    bool m_respect_orientation;
};

// Spawns, moves, ages and stores the particles of one emitter.
class KiParticleDynamics : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiParticleDynamics);

public:
    virtual void Begin() = 0;
    virtual void End() = 0;
    virtual void Reset() = 0;
    virtual void Spawn() = 0;
    virtual unsigned ActiveParticles() const = 0;
    virtual void Update(float dt) = 0;
    virtual float Radius() const = 0;
    virtual void OnDisplay(const KiParticleDraw* draw) const = 0;
    virtual bool IsActive() const = 0;

    static KiParticleDynamics* Create(const KcString& url);

    KiParticleEmitter* Emitter() const { return m_p_emitter; }
    // Channel expressions are evaluated against the owner.
    void SetOwner(const KiSceneNode* owner) { m_p_owner = owner; }
    const KiSceneNode* Owner() const { return m_p_owner; }

protected:
    KiParticleDynamics() = default;
    KiParticleDynamics(const KiParticleDynamics& other) : KcObject(other) {}
    KiParticleDynamics& operator=(const KiParticleDynamics&) = delete;

    // A unit direction within cone radians of +z, weighted towards it.
    static KcGenericVector<float> WeightedEmitInCone(float cone);

private:
    friend class KiParticleEmitter;

    KiParticleEmitter* m_p_emitter = nullptr;
    const KiSceneNode* m_p_owner = nullptr;
};

// Draws batches of particle records.
class KiParticleDraw : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiParticleDraw);

public:
    static constexpr unsigned default_render_order = 21;

    // How far the drawing reaches beyond a particle's position.
    virtual float Radius() const = 0;
    virtual KcColour Colour() const = 0;
    // count consecutive KcParticleBasic records.
    virtual void OnDisplay(const void* particles, unsigned count) const = 0;
    // The scene graph's display list the emitter node draws on.
    virtual unsigned RenderOrder() const { return default_render_order; }

    static KiParticleDraw* Create(const KcString& url);

    KiParticleEmitter* Emitter() const { return m_p_emitter; }

protected:
    KiParticleDraw() = default;
    KiParticleDraw(const KiParticleDraw& other) : KcObject(other) {}
    KiParticleDraw& operator=(const KiParticleDraw& other)
    {
        KcObject::operator=(other);
        return *this;
    }

private:
    friend class KiParticleEmitter;

    KiParticleEmitter* m_p_emitter = nullptr;
};

// The standard emitter.
class KcParticleEmitter : public KiParticleEmitter
{
    KM_DECLARE_CLASS(KcParticleEmitter);

public:
    KcParticleEmitter() = default;
    explicit KcParticleEmitter(KiParticleDynamics* dynamics) { SetDynamics(dynamics); }
    KcParticleEmitter(const KcParticleEmitter& other) = default;

    KcParticleEmitter* Clone() const override { return new KcParticleEmitter(*this); }

    void Begin() override { DefaultBegin(); }
    void End() override { DefaultEnd(); }
    void OnTick() override;
    void OnDisplay() override { DefaultOnDisplay(); }
};
