#pragma once

#include <gtest/gtest.h>

#include <set>

#include "game/core/CoreTesting.h"
#include "support/PackageTesting.h"
#include "support/SampleClusterTesting.h"

// The ids of a set, ordered.
inline std::set<unsigned> KSetIds(const KcSet<unsigned>& set)
{
    std::set<unsigned> ids;
    for (unsigned id : set) {
        ids.insert(id);
    }
    return ids;
}

// A geography package's natives over the sample cluster, kestrel active,
// in a session.
class GeographyPackageTest : public ::testing::Test
{
protected:
    explicit GeographyPackageTest(const char* package) : m_natives(package)
    {
        qcCluster::Instance()->SetActiveSystem(&m_cluster.System("kestrel"));
    }

    // The system's entity of the name; a failure, and null, when it has none.
    template<class T = qcGeography>
    T* Entity(const char* system, const char* name)
    {
        T* p_entity =
            KObjectCast<T>(m_cluster.System(system).FindFirstSimWithNameAndClass(KcString(name), T::StaticClassID()));
        EXPECT_NE(p_entity, nullptr) << name;
        return p_entity;
    }
    // The ids of the set a native returns; a failure when it returns none.
    std::set<unsigned> Found(const char* native, std::initializer_list<KtQuillValue> args)
    {
        const KcScriptSet* p_set = m_natives.CallForSet(native, args);
        EXPECT_NE(p_set, nullptr) << native;
        return p_set ? KSetIds(p_set->Set()) : std::set<unsigned>();
    }
    static KtQuillValue Id(const KcObject* object) { return KtQuillValue::FromUnsigned(object ? object->ID() : 0); }
    KtQuillValue SystemName(const char* system) { return m_natives.Text(m_cluster.System(system).Name().CString()); }

    GameSession m_session;
    SampleCluster m_cluster;
    cNativeCaller m_natives;
};
