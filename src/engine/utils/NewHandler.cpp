#include "engine/utils/NewHandler.h"

#include <cstdlib>

namespace
{
constexpr std::size_t reserve_size = 8192;
}

void* KcNewHandler::m_p_reserve = nullptr;
bool KcNewHandler::m_installed = false;
std::new_handler KcNewHandler::m_previous = nullptr;
KcNewHandler::Purge KcNewHandler::m_purge = nullptr;

// A second Begin keeps the reserve and handler it already has, so End still
// restores the handler that was there first.
void KcNewHandler::Begin(bool install)
{
    if (install && !m_installed) {
        m_previous = std::set_new_handler(&KcNewHandler::OnNewFailure);
        m_installed = true;
    }
    if (!m_p_reserve) {
        m_p_reserve = std::malloc(reserve_size);
    }
}

void KcNewHandler::End()
{
    if (m_installed) {
        std::set_new_handler(m_previous);
        m_previous = nullptr;
        m_installed = false;
    }
    std::free(m_p_reserve);
    m_p_reserve = nullptr;
}

bool KcNewHandler::IsSet()
{
    return m_p_reserve != nullptr;
}

bool KcNewHandler::Handler()
{
    if (!m_p_reserve) {
        return false;
    }
    std::free(m_p_reserve);
    m_p_reserve = nullptr;
    if (m_purge) {
        m_purge();
    }
    return true;
}

KcNewHandler::Purge KcNewHandler::SetPurge(Purge purge)
{
    const Purge previous = m_purge;
    m_purge = purge;
    return previous;
}

// operator new calls its handler for as long as the handler returns, so once
// there is nothing left to release the failure must be raised here.
void KcNewHandler::OnNewFailure()
{
    if (!Handler()) {
        throw std::bad_alloc();
    }
}
