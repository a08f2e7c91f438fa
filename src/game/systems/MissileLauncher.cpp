/*
 * Keeps a two-way link between a launcher and its magazines: the launcher's list points at the
 * magazine, and the magazine points back at the launcher. The add and remove methods write both
 * ends. The firing queries answer with fixed refusals, so control never starts a shot from here.
 */
#include "game/systems/MissileLauncher.h"

#include "game/systems/Magazine.h"

KM_DEFINE_CLASS(qcMissileLauncher, qiWeapon);

namespace
{}

KM_BEGIN_PROPERTIES(qcMissileLauncher)
KM_RW_PROPERTY(qcMissileLauncher, m_missile_capacity, "missile_capacity", KtInt),
    KM_RW_PROPERTY(qcMissileLauncher, m_internal_magazine, "internal_magazine", KtBool),
    KM_END_PROPERTIES(qcMissileLauncher, qiWeapon);

qcMissileLauncher::qcMissileLauncher(const qcMissileLauncher& other)
    : qiWeapon(other), m_missile_capacity(other.m_missile_capacity), m_internal_magazine(other.m_internal_magazine)
{}

qcMissileLauncher& qcMissileLauncher::operator=(const qcMissileLauncher& other)
{
    qiWeapon::operator=(other);
    m_missile_capacity = other.m_missile_capacity;
    m_internal_magazine = other.m_internal_magazine;
    return *this;
}

qcMissileLauncher::~qcMissileLauncher()
{
    // No magazine is deleted here. One that outlives the launcher must lose its pointer to it, or
    // it would go on reading a destroyed object's pose.
    RemoveAllMagazines();
}

qiWeapon::eFireResult qcMissileLauncher::IsReadyToFire() const
{
    return FR_NotReady;
}

bool qcMissileLauncher::ComputeFiringSolution(const KcObject* /*target*/, tVector& /*direction*/) const
{
    return false;
}

void qcMissileLauncher::AddMagazine(qcMagazine* magazine)
{
    if (!magazine || m_magazines.Contains(magazine))
        return;
    // The old launcher must let go first: RemoveMagazine nulls the magazine's launcher, which
    // would wipe out the new link if it ran after SetLauncher.
    if (qcMissileLauncher* previous = magazine->Launcher())
        previous->RemoveMagazine(magazine);
    m_magazines.AddTail(magazine);
    magazine->SetLauncher(this);
}

void qcMissileLauncher::RemoveMagazine(qcMagazine* magazine)
{
    if (!magazine)
        return;
    m_magazines.RemoveValue(magazine);
    magazine->SetLauncher(nullptr);
}

void qcMissileLauncher::RemoveAllMagazines()
{
    for (qcMagazine* magazine : m_magazines)
        magazine->SetLauncher(nullptr);
    m_magazines.RemoveAll();
}
