/*
 * Keeps a segment as half its length, which also serves directly as its radius.
 */
#include "engine/world/LineCollider.h"

KM_DEFINE_CLASS(KcLineCollider, KiCollider);

KcLineCollider::KcLineCollider() : m_half_length(0) {}

// A length of 4 is stored as 2. A length of 0 is stored as 0.5, while SetLength(0) does store 0.
KcLineCollider::KcLineCollider(float length) : m_half_length(length != 0 ? length * 0.5f : 0.5f) {}

KcLineCollider::KcLineCollider(const KcLineCollider& other) : KiCollider(other), m_half_length(other.m_half_length) {}

KcLineCollider& KcLineCollider::operator=(const KcLineCollider& other)
{
    KiCollider::operator=(other);
    m_half_length = other.m_half_length;
    return *this;
}

KcLineCollider::~KcLineCollider() = default;

KcLineCollider* KcLineCollider::Clone() const
{
    return new KcLineCollider(*this);
}
