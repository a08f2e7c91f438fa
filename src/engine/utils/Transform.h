#pragma once

#include "engine/utils/Line.h"
#include "engine/utils/Matrix.h"
#include "engine/utils/Vector.h"

#include <cstdint>

// One node of a chain of transforms: a translation, rotation and uniform
// scale, or a full matrix in their place. Each node is applied before the
// node it points to, which it does not own.
class KcTransform
{
public:
    using tVector = KcGenericVector<float>;
    using tMatrix3x3 = KcGenericMatrix3x3<float>;
    using tMatrix4x4 = KcGenericMatrix4x4<float>;

    enum eFlag : uint32_t
    {
        flag_rotation = 1,
        flag_scale = 2,
        flag_translation = 4,
        flag_matrix = 8
    };

    KcTransform() : m_translation(KZero), m_rotation(KIdentity) {}

    // Clears the flags and the link; the stored parts stay.
    void Reset()
    {
        m_flags = 0;
        m_p_next = nullptr;
    }

    void SetTranslation(const tVector& translation);
    void SetRotation(const tMatrix3x3& rotation);
    void SetScale(float scale);
    void SetMatrix(const tMatrix4x4& matrix);
    void SetNext(KcTransform* next) { m_p_next = next; }

    KcTransform* Next() const { return m_p_next; }
    uint32_t Flags() const { return m_flags; }
    const tVector& Translation() const { return m_translation; }
    const tMatrix3x3& Rotation() const { return m_rotation; }
    float Scale() const { return (m_flags & flag_scale) ? m_scale : 1.0f; }

    // This node alone: its matrix when it holds one, otherwise one built from
    // the stored parts whatever the flags say.
    tMatrix4x4 Matrix() const;
    tMatrix4x4 TransformNoScale() const;

    // Each applies the whole chain from this node on.
    void Transform(tVector& point) const;
    // Translation nodes leave a line where it is.
    void Transform(KcLine& line) const;
    // A direction: translation nodes leave it as it is.
    void TransformVector(tVector& direction) const;

private:
    static tMatrix4x4 Compose(const tMatrix3x3& rotation, float scale, const tVector& translation);

    uint32_t m_flags = 0;
    tVector m_translation;
    tMatrix3x3 m_rotation;
    float m_scale = 1.0f;
    tMatrix4x4 m_matrix;
    KcTransform* m_p_next = nullptr;
};
