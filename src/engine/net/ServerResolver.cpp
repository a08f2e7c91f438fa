/*
 * Keeps the process-wide resolver pointer and passes proxy id lookups on to the server filed in
 * the resolver.
 */
#include "engine/net/ServerResolver.h"

#include "engine/net/Server.h"

KM_DEFINE_CLASS(KcServerResolver, KcObject);

KcServerResolver* KcServerResolver::m_p_instance = nullptr;

KcServerResolver::KcServerResolver() : m_p_server(nullptr) {}

KcServerResolver::~KcServerResolver()
{
    // A resolver that has already been replaced must not clear its successor's pointer when it is
    // deleted.
    if (m_p_instance == this)
        m_p_instance = nullptr;
}

KcServerResolver* KcServerResolver::Instance()
{
    return m_p_instance;
}

void KcServerResolver::SetInstance(KcServerResolver* resolver)
{
    m_p_instance = resolver;
}

void KcServerResolver::Create()
{
    Destroy();
    m_p_instance = new KcServerResolver();
}

void KcServerResolver::Destroy()
{
    delete m_p_instance;
    m_p_instance = nullptr;
}

unsigned KcServerResolver::ResolveProxyID(const unsigned id) const
{
    return m_p_server ? m_p_server->ResolveProxyID(id) : 0;
}
