#pragma once

#include "engine/render/GraphicsDevice.h"
#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"

class KcListBox;
class KcWindow;
class KiSound;

// The model behind the options pages: named options bound to static
// properties of registered classes, one row of controls each in a list box,
// changed by the list's focus commands and written into the configuration;
// the defaults file; and the graphics drivers and modes the device offers.
class qcOptions : public KcObject
{
    KM_DECLARE_CLASS(qcOptions);

public:
    enum eType : unsigned
    {
        OT_IntegerSlider = 0,
        OT_FloatSlider = 1,
        OT_CheckBox = 2,
        OT_Choice = 3
    };

    // A property the option drives, and the range its control spans.
    struct sTarget
    {
        KcString m_property;
        KcString m_class;
        float m_minimum = 0;
        float m_maximum = 0;
    };

    struct sOption
    {
        KcString m_name;
        unsigned m_type = OT_IntegerSlider;
        KcArray<sTarget> m_targets;
        KcWindow* m_p_control = nullptr;
        KcArray<KcString> m_choices;
        int m_current = 0;
        bool m_immediate = false;
    };

    static qcOptions* Instance() { return m_p_instance; }
    static qcOptions* Create();
    static void Destroy();
    static void SetInstance(qcOptions* options) { m_p_instance = options; }

    qcOptions();
    ~qcOptions() override;

    void Register(const KcString& name, const KcString& class_name, const KcString& property, float minimum,
                  float maximum, bool immediate);
    void Register(const KcString& name, const KcString& class_name, const KcString& property, int minimum, int maximum,
                  bool immediate);
    void Register(const KcString& name, const KcString& class_name, const KcString& property, bool immediate);
    void Register(const KcString& name, const KcString& class_name, const KcString& property,
                  const KcString& first_choice, bool immediate);
    void AddStringPropertyOption(const KcString& name, const KcString& choice);
    void UnregisterAll();
    // The class is registered and has the property.
    static bool CheckOption(const KcString& class_name, const KcString& property);

    void CreateWindows(KcListBox* list);
    void OnSelect(KcListBox* list);
    void OnLeft(KcListBox* list);
    void OnRight(KcListBox* list);
    void Apply() const;
    void Update();
    void RestoreDefaults();

    // Radio buttons in the window manager of the current screen's first
    // overlay, a GUI screen; their window ids, none without one.
    KcList<unsigned> CreateGraphicsDeviceOptionButtons() const;
    KcList<unsigned> CreateGraphicsResolutionOptionButtons(int driver, bool narrow) const;

    KiGraphicsDevice::Driver GraphicsDriverFromIndex(int index) const;
    int GraphicsDeviceIndex() const;
    int NumberOfResolutionOptions(int driver) const;
    int GraphicsResolutionIndex(int driver) const;
    void SetGraphicsDevice(int driver, int mode) const;
    void RestartGraphics(int driver, int mode) const;
    // A driver's label: upper case, cut to 21 characters and "..." beyond.
    static KcString DriverLabel(const KcString& name);
    // The driver's modes of at least 640 x 480, in the device's order.
    static KcArray<KiGraphicsDevice::DisplayMode> ListedModes(const KiGraphicsDevice::Driver& driver);

    const sOption* Option(const KcString& name) const;
    const KcArray<KcString>& Order() const { return m_order; }

    // Application time of the next speech preview; never by default.
    static constexpr unsigned never = 4000000000u;
    static unsigned m_preview_time;

private:
    void AddTarget(const KcString& name, eType type, const KcString& class_name, const KcString& property,
                   float minimum, float maximum, bool immediate, const KcString& first_choice);
    sOption* FocusedOption(KcListBox* list);
    void Step(KcListBox* list, bool right);
    void ApplyNow(const sOption& option) const;
    // The control's value: the slider's 0..1, 1 or 0 for the check box.
    static float ControlValue(const sOption& option);
    static void ShowChoice(sOption& option);

    KcMap<KcString, sOption> m_options{17};
    KcArray<KcString> m_order;

    // The speech sample of the volume preview, held while any option has a
    // target.
    void HoldSpeech();
    void ReleaseSpeech();

    static qcOptions* m_p_instance;
    static KiSound* m_p_speech;
};
