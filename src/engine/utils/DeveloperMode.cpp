/*
 * Holds one global switch and a table of options that count only while the switch is on.
 */
#include "engine/utils/DeveloperMode.h"

bool KcDeveloperMode::m_enabled = true;
bool KcDeveloperMode::m_options[option_count] = {true, false, true, false, false};

namespace
{
bool IsValidOption(KcDeveloperMode::eOption option)
{
    // As unsigned, a negative value becomes huge, so one comparison rejects both ends of the
    // range.
    return static_cast<unsigned>(option) < KcDeveloperMode::option_count;
}
}  // namespace

void KcDeveloperMode::Enable(bool enable)
{
    m_enabled = enable;
}

bool KcDeveloperMode::IsEnabled()
{
    return m_enabled;
}

void KcDeveloperMode::EnableOption(eOption option, bool enable)
{
    if (IsValidOption(option))
        m_options[option] = enable;
}

bool KcDeveloperMode::IsEnabled(eOption option)
{
    return m_enabled && IsValidOption(option) && m_options[option];
}
