/*
 * Stores the parts of a transform and applies a chain of them to points, lines and directions.
 * Each setter raises a flag, and the chain walks use only flagged parts, going from this node
 * along m_p_next until null. A flagged matrix replaces the other parts of its node until Reset
 * clears the flags. The chain must not loop, or a walk would not end.
 */
#include "engine/utils/Transform.h"

void KcTransform::SetTranslation(const tVector& translation)
{
    m_translation = translation;
    m_flags |= flag_translation;
}

void KcTransform::SetRotation(const tMatrix3x3& rotation)
{
    m_rotation = rotation;
    m_flags |= flag_rotation;
}

void KcTransform::SetScale(float scale)
{
    m_scale = scale;
    m_flags |= flag_scale;
}

void KcTransform::SetMatrix(const tMatrix4x4& matrix)
{
    m_matrix = matrix;
    m_flags |= flag_matrix;
}

KcTransform::tMatrix4x4 KcTransform::Compose(const tMatrix3x3& rotation, float scale, const tVector& translation)
{
    const tMatrix3x3& r = rotation;
    const float s = scale;
    // Points multiply from the left, so the translation sits in the fourth row, unscaled.
    return tMatrix4x4(r.m00 * s, r.m01 * s, r.m02 * s, 0, r.m10 * s, r.m11 * s, r.m12 * s, 0, r.m20 * s, r.m21 * s,
                      r.m22 * s, 0, translation.x, translation.y, translation.z, 1);
}

KcTransform::tMatrix4x4 KcTransform::Matrix() const
{
    if (m_flags & flag_matrix)
        return m_matrix;
    return Compose(m_rotation, m_scale, m_translation);
}

KcTransform::tMatrix4x4 KcTransform::TransformNoScale() const
{
    return Compose(m_rotation, 1.0f, m_translation);
}

void KcTransform::Transform(tVector& point) const
{
    for (const KcTransform* node = this; node != nullptr; node = node->m_p_next) {
        if (node->m_flags & flag_matrix) {
            point *= node->m_matrix;
            continue;
        }
        // The order matches Compose: with scale 2 and translation 5, x = 1 becomes 7, where
        // translating first would give 12.
        if (node->m_flags & flag_rotation)
            point *= node->m_rotation;
        if (node->m_flags & flag_scale)
            point = point * node->m_scale;
        if (node->m_flags & flag_translation)
            point += node->m_translation;
    }
}

void KcTransform::Transform(KcLine& line) const
{
    for (const KcTransform* node = this; node != nullptr; node = node->m_p_next) {
        if (node->m_flags & flag_matrix) {
            line.Transform(node->m_matrix);
            continue;
        }
        if (node->m_flags & flag_rotation)
            line.Transform(node->m_rotation);
        if (node->m_flags & flag_scale)
            line.Transform(node->m_scale);
    }
}

void KcTransform::TransformVector(tVector& direction) const
{
    for (const KcTransform* node = this; node != nullptr; node = node->m_p_next) {
        if (node->m_flags & flag_matrix) {
            // Only the matrix's rotation part is used, so its translation does not shift a
            // direction.
            direction *= node->m_matrix.Rotation();
            continue;
        }
        if (node->m_flags & flag_rotation)
            direction *= node->m_rotation;
        if (node->m_flags & flag_scale)
            direction = direction * node->m_scale;
    }
}
