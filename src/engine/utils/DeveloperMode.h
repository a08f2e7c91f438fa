#pragma once

// The developer switch and its options. Other parts of the engine consult it
// before showing debug pages, gathering string statistics or running checks.
// Until the first trace line reads the "Debug" configuration, developer mode
// is on with string statistics and memory checks.
class KcDeveloperMode
{
public:
    enum eOption
    {
        string_statistics = 0,
        call_tracing = 1,
        memory = 2,
        package_trace = 3,
        package_assert = 4,
        option_count = 5
    };

    static void Enable(bool enable);
    static bool IsEnabled();

    // An option outside the table is ignored.
    static void EnableOption(eOption option, bool enable);
    // True only when developer mode and the option are both on.
    static bool IsEnabled(eOption option);

private:
    static bool m_enabled;
    static bool m_options[option_count];
};
