#pragma once

#include "engine/utils/Object.h"

class KcServer;

// The process-wide handle to the running server; its existence tells code
// shared by both sides that it runs in the server process.
class KcServerResolver : public KcObject
{
    KM_DECLARE_CLASS(KcServerResolver);

public:
    KcServerResolver();
    ~KcServerResolver() override;

    static KcServerResolver* Instance();
    static void SetInstance(KcServerResolver* resolver);
    // A resolver without a server becomes the instance.
    static void Create();
    static void Destroy();

    KcServer* Server() const { return m_p_server; }
    // 0 without a server.
    unsigned ResolveProxyID(const unsigned id) const;

private:
    // The server files itself here when it creates the resolver.
    friend class KcServer;

    static KcServerResolver* m_p_instance;

    KcServer* m_p_server;
};
