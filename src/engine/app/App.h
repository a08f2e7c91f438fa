#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Object.h"

// The one application object of the process, made by the launcher from the
// class named in "tarn.ini" and destroyed by it at the end. The engine's
// out-of-memory handler is installed exactly while one exists.
class KcApp : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KcApp);
    KM_DECLARE_PROPERTIES()

public:
    ~KcApp() override;
    KcApp(const KcApp&) = delete;
    KcApp& operator=(const KcApp&) = delete;

    // Writes or reads the descriptive settings, which are class-wide.
    void Serialise(KcArchive& archive) override;

    // Makes the application of the "class_name" setting; the caller tests
    // Instance(). An object of a wrong class is deleted and its extension
    // unloaded.
    static void Create();
    static void Destroy();
    static KcApp* Instance() { return m_p_instance; }

    static const KcString& DisplayName() { return m_display_name; }
    static const KcString& ShortName() { return m_short_name; }
    static bool AllowMultipleInstances() { return m_allow_multiple_instances; }

    void SetCommandLine(const KcString& command_line) { m_command_line = command_line; }
    const KcString& CommandLine() const { return m_command_line; }
    void SetApplicationPath(const KcString& path) { m_application_path = path; }
    const KcString& ApplicationPath() const { return m_application_path; }
    void SetInitialPath(const KcString& path) { m_initial_path = path; }
    const KcString& InitialPath() const { return m_initial_path; }

    // The settings of the "KcApp" section.
    static KcString m_class_name;
    static KcString m_display_name;
    static KcString m_short_name;
    static bool m_allow_multiple_instances;

protected:
    KcApp();

private:
    KcString m_command_line;
    KcString m_application_path;
    KcString m_initial_path;

    static KcApp* m_p_instance;
};

// The base of console-style applications that run one function.
class KcMainApp : public KcApp
{
    KM_DECLARE_CLASS(KcMainApp);

public:
    KcMainApp() = default;
    virtual int Main(unsigned argument_count, KcArray<KcString> arguments);
};
