/*
 * Keeps the registry of player options and the list rows that edit them, along with the choice of
 * graphics driver and display mode. Registering ties an option name to one or more class
 * properties; CreateWindows then builds a row for each option in registration order, and the input
 * handlers find the option again from the focused row's index. Immediate options go straight to
 * living objects through ApplyNow, while Apply writes the values to the configuration and reloads
 * it. Update must run regularly, as it picks up changed controls and plays the delayed speech
 * sample.
 */
#include "game/frontend/Options.h"

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/app/InputMapper.h"
#include "engine/app/ScreenOverlayManager.h"
#include "engine/app/SoundDevice.h"
#include "engine/gui/CheckBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/SliderControl.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/Config.h"
#include "engine/resources/DiskFile.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/NativeFileSystem.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/frontend/ControlAvatars.h"
#include "game/frontend/FrontendFonts.h"
#include "game/frontend/WindowAvatar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KM_DEFINE_CLASS(qcOptions, KcObject);

qcOptions* qcOptions::m_p_instance = nullptr;
KiSound* qcOptions::m_p_speech = nullptr;
// The value never means that no speech preview is waiting.
unsigned qcOptions::m_preview_time = qcOptions::never;

namespace
{
const char* const speech_sample = "sound:/audio/speech/a0_m50_dialogue_dunn_ok_lets";
constexpr int row_height = 20;
constexpr unsigned longest_label = 21;

KcString UpperCase(const KcString& text)
{
    KcString upper = text;
    upper.MakeUpperCase();
    return upper;
}

bool IsSlider(unsigned type)
{
    return type == qcOptions::OT_IntegerSlider || type == qcOptions::OT_FloatSlider;
}

void QueueCue(int cue)
{
    KcWindow::QueueSound(cue);
}

// Returns a list of its own, empty without a graphics device, so loops over it need no check for
// the device.
KcList<KiGraphicsDevice::Driver> Drivers()
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->Drivers() : KcList<KiGraphicsDevice::Driver>();
}

// The first target's current value as a fraction of its range.
float Fraction(const qcOptions::sOption& option)
{
    const qcOptions::sTarget& target = option.m_targets[0];
    const KcClass* c = KcRegistry::Instance().FindClass(target.m_class);
    const KcValue value = c ? c->Property(target.m_property) : KcValue();
    const float v = option.m_type == qcOptions::OT_CheckBox ? (value.Bool(true) ? 1.0f : 0.0f) : value.Float(true);
    // A property at 15 in a range of 10 to 20 gives (15 - 10) / (20 - 10) = 0.5. A reversed range
    // works too: 0.25 in a range of 1 to 0 gives 0.75. AddTarget refuses sliders with equal ends,
    // so the divisor is not zero, and the clamp holds a value from outside the range at the nearer
    // end.
    return std::clamp((v - target.m_minimum) / (target.m_maximum - target.m_minimum), 0.0f, 1.0f);
}

qcCustomisableWindowAvatar* LookOf(KcWindow* window)
{
    return qcCustomisableWindowAvatar::Of(window);
}

// The window manager of the current screen's first overlay when that is a
// GUI screen.
KcWindowManager* OverlayWindowManager()
{
    KcGame* game = KcGame::Instance();
    const auto* overlays = KObjectCast<KcScreenOverlayManager>(game ? game->CurrentScreen() : nullptr);
    if (!overlays || overlays->Overlays().Count() == 0) {
        return nullptr;
    }
    const auto* screen = KObjectCast<KcGUIScreen>(*overlays->Overlays().begin());
    return screen ? screen->WindowManager() : nullptr;
}

// An object global is no width, and reading it would copy its object.
int InverseButtonWidth()
{
    const KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const KcString name("GUI_inversebutton_width");
    return globals.HoldsObject(name) ? 0 : globals.Access(name).m_int;
}

// A driver or mode button in the inverse look: black text on the lit face.
unsigned MakeOptionButton(KcWindowManager* manager, int width, const KcString& label, bool with_back)
{
    auto* button = new KcRadioButton(manager);
    button->Set(nullptr, {0, 0, width, 16});
    button->SetTitle(label);
    button->SetFont("font:/fonts/handelgothic bt_7pt");
    if (with_back) {
        button->SetInputOverrideFunctions("", "", "", "", "", "qPDAGUI.SPPDADeviceScreen_OnBackButton", "", "", "");
    }
    // A button whose avatar is not the customisable kind keeps its own look.
    if (qcCustomisableWindowAvatar* look = LookOf(button)) {
        const KcRect<int> neutral(3, 69, 4, 85), focused(11, 69, 12, 85), selected(19, 69, 20, 85);
        look->SetTextFormatting(false, 9);
        look->SetStateColours(KcColour(), KcColour(), KcColour());
        look->SetStateTextures(qcWindowAvatar::m_gui_texture, neutral, neutral, neutral, focused, focused, focused,
                               selected, selected, selected);
    }
    return button->ID();
}
}  // namespace

KcList<unsigned> qcOptions::CreateGraphicsDeviceOptionButtons() const
{
    KcList<unsigned> ids;
    if (KcWindowManager* manager = OverlayWindowManager()) {
        const int width = InverseButtonWidth();
        // The IDs follow the order of the driver list, so a button's place in the result is the
        // driver index that GraphicsDriverFromIndex and SetGraphicsDevice expect.
        for (const KiGraphicsDevice::Driver& driver : Drivers()) {
            ids.AddTail(MakeOptionButton(manager, width, DriverLabel(driver.m_name), false));
        }
    }
    return ids;
}

KcList<unsigned> qcOptions::CreateGraphicsResolutionOptionButtons(int driver, bool narrow) const
{
    KcList<unsigned> ids;
    KcWindowManager* manager = OverlayWindowManager();
    if (!manager) {
        return ids;
    }
    // With a script width of 200 the buttons are 198 wide, or 182 when narrow.
    const int width = InverseButtonWidth() - 2 - (narrow ? 16 : 0);
    // A windowed game offers a single entry, in step with NumberOfResolutionOptions returning 1
    // and GraphicsResolutionIndex returning 0.
    if (!KcGame::FullScreen()) {
        ids.AddTail(MakeOptionButton(manager, width, KcLocalisedText::String("options_windowedmode"), true));
        return ids;
    }
    // The buttons are made from ListedModes, the same filtered list that RestartGraphics indexes.
    // Filtering or sorting here alone would make a button select the wrong mode.
    const KcArray<KiGraphicsDevice::DisplayMode> modes = ListedModes(GraphicsDriverFromIndex(driver));
    for (unsigned i = 0; i < modes.Count(); ++i) {
        // Three 32-bit numbers of up to ten digits, two separators and the terminator need 33
        // characters at most.
        char label[48];
        std::snprintf(label, sizeof(label), "%ux%ux%u", modes[i].m_width, modes[i].m_height, modes[i].m_bit_depth);
        ids.AddTail(MakeOptionButton(manager, width, label, true));
    }
    return ids;
}

qcOptions* qcOptions::Create()
{
    if (!m_p_instance) {
        m_p_instance = new qcOptions;
    }
    return m_p_instance;
}

void qcOptions::Destroy()
{
    delete m_p_instance;
    m_p_instance = nullptr;
}

qcOptions::qcOptions() = default;

qcOptions::~qcOptions()
{
    UnregisterAll();
}

void qcOptions::HoldSpeech()
{
    KiSoundDevice* device = KiSoundDevice::Instance();
    // Called for each target added, but makes the sample once. Without a sound device nothing is
    // held, and the next registration tries again.
    if (!m_p_speech && device) {
        m_p_speech = device->CreateSound(0, speech_sample, 1);
    }
}

void qcOptions::ReleaseSpeech()
{
    delete m_p_speech;
    // Cleared so that HoldSpeech can make the sample again after a later registration.
    m_p_speech = nullptr;
}

bool qcOptions::CheckOption(const KcString& class_name, const KcString& property)
{
    const KcClass* c = KcRegistry::Instance().FindClass(class_name);
    // Both the class and the property must be known to the registry; AddTarget drops a
    // registration that fails this without reporting it.
    return c && c->IsProperty(property);
}

void qcOptions::Register(const KcString& name, const KcString& class_name, const KcString& property, float minimum,
                         float maximum, bool immediate)
{
    AddTarget(name, OT_FloatSlider, class_name, property, minimum, maximum, immediate, KcString());
}

void qcOptions::Register(const KcString& name, const KcString& class_name, const KcString& property, int minimum,
                         int maximum, bool immediate)
{
    // The type of the range arguments picks the kind of slider: 0 and 10 make an integer slider,
    // 0.0f and 1.0f a float slider. The range is held as floats either way.
    AddTarget(name, OT_IntegerSlider, class_name, property, static_cast<float>(minimum), static_cast<float>(maximum),
              immediate, KcString());
}

void qcOptions::Register(const KcString& name, const KcString& class_name, const KcString& property, bool immediate)
{
    AddTarget(name, OT_CheckBox, class_name, property, 0.0f, 1.0f, immediate, KcString());
}

void qcOptions::Register(const KcString& name, const KcString& class_name, const KcString& property,
                         const KcString& first_choice, bool immediate)
{
    AddTarget(name, OT_Choice, class_name, property, 0.0f, 0.0f, immediate, first_choice);
}

void qcOptions::AddTarget(const KcString& name, eType type, const KcString& class_name, const KcString& property,
                          float minimum, float maximum, bool immediate, const KcString& first_choice)
{
    // A slider without a range would have no step.
    if (!CheckOption(class_name, property) || (IsSlider(type) && minimum == maximum)) {
        return;
    }
    // The first registration of a name fixes its type, its immediate flag and its place in the
    // list. Registering the name again just adds another target, so one control can drive several
    // properties, and the type, flag and first choice passed then are ignored.
    if (!m_options.Contains(name)) {
        sOption& option = m_options[name];
        option.m_name = name;
        option.m_type = type;
        option.m_immediate = immediate;
        if (type == OT_Choice) {
            // Choices are kept in upper case, which is also the text shown in the row and written
            // to the property.
            option.m_choices.Add(UpperCase(first_choice));
        }
        m_order.Add(name);
    }
    m_options.Lookup(name).m_targets.Add(sTarget{property, class_name, minimum, maximum});
    HoldSpeech();
}

void qcOptions::AddStringPropertyOption(const KcString& name, const KcString& choice)
{
    // A choice for an option that was not registered, or was refused by AddTarget, is dropped.
    if (m_options.Contains(name)) {
        m_options.Lookup(name).m_choices.Add(UpperCase(choice));
    }
}

void qcOptions::UnregisterAll()
{
    // The map and the order list must be emptied together, because the rows are looked up in the
    // map by the names in the order list.
    m_options.RemoveAll();
    m_order.Clear(true);
    ReleaseSpeech();
}

const qcOptions::sOption* qcOptions::Option(const KcString& name) const
{
    // The pointer leads into the map itself, so it must not be kept past UnregisterAll.
    return m_options.Contains(name) ? &m_options.Lookup(name) : nullptr;
}

void qcOptions::ShowChoice(sOption& option)
{
    // A current index of -1 means that the property matched none of the choices; the control then
    // shows an empty title.
    const bool shown = option.m_current >= 0 && option.m_current < static_cast<int>(option.m_choices.Count());
    if (option.m_p_control) {
        option.m_p_control->SetTitle(shown ? option.m_choices[static_cast<unsigned>(option.m_current)] : KcString());
    }
}

void qcOptions::CreateWindows(KcListBox* list)
{
    if (!list) {
        return;
    }
    if (auto* avatar = dynamic_cast<qcListBoxAvatar*>(list->Avatar())) {
        avatar->SetOrangyBar(false);
    }
    KcWindowManager* manager = list->WindowManager();
    const int w = list->ViewArea().Width();
    // With a list 300 wide the label spans 0 to 137 and the control 169 to 294, which leaves a gap
    // between them and a margin at the right.
    const KcRect<int> control_area(w / 2 + 19, 0, w - 6, row_height);
    for (unsigned i = 0; i < m_order.Count(); ++i) {
        sOption& option = m_options.Lookup(m_order[i]);
        auto* row = new KcWindow(manager);
        row->Set(nullptr, {0, 0, w, row_height});
        auto* label = new KcStaticWindow(manager);
        label->Set(row, {0, 0, w / 2 - 13, row_height});
        label->SetTitle(UpperCase(KcLocalisedText::String(option.m_name)));
        label->SetFont(QSmallFontURL);
        if (qcCustomisableWindowAvatar* look = LookOf(label)) {
            look->SetTextFormatting(false, 13);
            look->SetStateColours(KcColour(0.6f, 0.451f, 0.0f), KcColour(1.0f, 0.749f, 0.0f),
                                  KcColour(1.0f, 0.859f, 0.278f));
        }
        // The row shows the value of the first target alone; further targets are written but not
        // read back.
        const sTarget& first = option.m_targets[0];
        if (IsSlider(option.m_type)) {
            auto* slider = new KcSliderControl(manager);
            // Sliders run from 0 to 1 whatever the option's range. An integer range of 1 to 5 gets
            // a step of 1 / 4 = 0.25, so each step moves the value by one; a float slider moves by
            // a tenth of its range. The absolute value keeps the step positive for a reversed
            // range.
            const float step =
                option.m_type == OT_FloatSlider ? 0.1f : 1.0f / std::fabs(first.m_maximum - first.m_minimum);
            slider->Set(row, control_area, 0.0f, 1.0f, step);
            slider->SetValue(Fraction(option));
            option.m_p_control = slider;
        } else if (option.m_type == OT_CheckBox) {
            auto* box = new KcCheckBox(manager);
            box->Set(row, {w / 2 + 19, 0, w / 2 + 49, row_height});
            // Fraction gives exactly 1 or 0 for a check box, so the threshold merely avoids an
            // exact float comparison.
            box->SetSelected(Fraction(option) > 0.99999f);
            box->SetInputOverrideFunctions("", "", "", "", "", "", "qPDAGUI.SPPDAOptionsCategory_OnMouseDown",
                                           "qPDAGUI.SPPDAOptionsCategory_OnMouseUp", "");
            option.m_p_control = box;
        } else {
            const KcClass* c = KcRegistry::Instance().FindClass(first.m_class);
            const KcString value = c ? c->Property(first.m_property).String() : KcString();
            // The search stops at the first match, so of two equal choices the earlier one is
            // taken. Without a match the index stays -1.
            option.m_current = -1;
            for (unsigned k = 0; k < option.m_choices.Count() && option.m_current < 0; ++k) {
                if (option.m_choices[k] == value) {
                    option.m_current = static_cast<int>(k);
                }
            }
            auto* choice = new KcStaticWindow(manager);
            choice->Set(row, control_area);
            if (qcCustomisableWindowAvatar* look = LookOf(choice)) {
                const KcColour orange(1.0f, 0.749f, 0.0f);
                const KcRect<int> left(92, 13, 99, 33), middle(100, 13, 101, 33), right(102, 13, 109, 33);
                look->SetTextFormatting(true, 0);
                look->SetStateColours(orange, orange, orange);
                look->SetStateTextures(qcWindowAvatar::m_gui_texture, left, middle, right, left, middle, right, left,
                                       middle, right);
            }
            option.m_p_control = choice;
            ShowChoice(option);
        }
        // One row is added per option in the order of m_order; FocusedOption relies on this to
        // turn a row index into an option.
        list->AddEntry(row->ID());
    }
}

qcOptions::sOption* qcOptions::FocusedOption(KcListBox* list)
{
    const int focused = list ? list->FocusedEntry() : -1;
    // A missing list, no focused row or a row beyond the options plays the refusal sound here, so
    // callers can simply return on null.
    if (focused < 0 || focused >= static_cast<int>(m_order.Count())) {
        QueueCue(KcWindow::S_Refused);
        return nullptr;
    }
    return &m_options.Lookup(m_order[static_cast<unsigned>(focused)]);
}

void qcOptions::OnSelect(KcListBox* list)
{
    sOption* option = FocusedOption(list);
    if (!option) {
        return;
    }
    KcWindowManager* manager = list->WindowManager();
    // When some other window holds the focus lock, this press is used up releasing it and the
    // option stays unchanged.
    KcWindow* locked = manager ? manager->Focus() : nullptr;
    if (locked && locked->LockingFocus()) {
        manager->CancelFocusLock();
        if (locked != option->m_p_control) {
            return;
        }
    }
    if (option->m_type == OT_CheckBox && option->m_p_control) {
        option->m_p_control->SetSelected(!option->m_p_control->Selected());
    } else if (option->m_type == OT_Choice && option->m_choices.Count() >= 2) {
        // Steps forward and wraps round: of three choices, index 2 goes to 0. An index of -1, for
        // no match, also goes to 0.
        option->m_current = option->m_current + 1 >= static_cast<int>(option->m_choices.Count())
                                ? 0
                                : std::max(option->m_current + 1, 0);
        ShowChoice(*option);
    } else {
        QueueCue(KcWindow::S_Refused);
        return;
    }
    QueueCue(KcWindow::S_Select);
    if (option->m_immediate) {
        ApplyNow(*option);
    }
}

void qcOptions::OnLeft(KcListBox* list)
{
    Step(list, false);
}

void qcOptions::OnRight(KcListBox* list)
{
    Step(list, true);
}

void qcOptions::Step(KcListBox* list, bool right)
{
    sOption* option = FocusedOption(list);
    if (!option) {
        return;
    }
    // The count guards the wrapping below: a choice option with fewer than two entries has nowhere
    // to step and is refused.
    const int n = static_cast<int>(option->m_choices.Count());
    if (IsSlider(option->m_type) && option->m_p_control) {
        QueueCue(KcWindow::S_Select);
        if (right) {
            option->m_p_control->OnControlFocusRight();
        } else {
            option->m_p_control->OnControlFocusLeft();
        }
    } else if (option->m_type == OT_Choice && n >= 2) {
        QueueCue(KcWindow::S_Select);
        const int current = option->m_current;
        // With three choices, right from 2 gives 0 and left from 0 gives 2. From -1, right gives
        // the first choice and left the last.
        option->m_current = right ? (current + 1 >= n ? 0 : current + 1) : (current <= 0 ? n - 1 : current - 1);
        ShowChoice(*option);
    } else {
        QueueCue(KcWindow::S_Refused);
        return;
    }
    // Reached only after a change was made or passed to the slider, since the refused case
    // returned above.
    if (option->m_immediate) {
        ApplyNow(*option);
    }
}

float qcOptions::ControlValue(const sOption& option)
{
    if (option.m_type == OT_CheckBox) {
        // A check box without a control reads as unchecked.
        return option.m_p_control && option.m_p_control->Selected() ? 1.0f : 0.0f;
    }
    const auto* slider = dynamic_cast<const KcSliderControl*>(option.m_p_control);
    // The value is the slider's position from 0 to 1, not yet scaled to a target's range. Choice
    // options have no slider and give 0; callers use their current index instead.
    return slider ? slider->Value() : 0.0f;
}

void qcOptions::ApplyNow(const sOption& option) const
{
    KcValue value;
    if (option.m_type == OT_Choice) {
        // Without a current choice an empty string is set, and the index is not used on the array.
        value = option.m_current >= 0 ? option.m_choices[static_cast<unsigned>(option.m_current)] : KcString();
    } else if (option.m_type == OT_CheckBox) {
        value = KcValue(ControlValue(option) != 0.0f);
    } else {
        value = KcValue(ControlValue(option));
    }
    KcRegistry& registry = KcRegistry::Instance();
    for (unsigned i = 0; i < option.m_targets.Count(); ++i) {
        const sTarget& target = option.m_targets[i];
        auto instances = registry.InstanceIterator(registry.IDFromName(target.m_class));
        // Sets the property on the living instances of the class and leaves the configuration
        // alone; Apply is what writes it there.
        for (instances.First(); !instances.IsDone(); instances.Next()) {
            instances.Current()->SetProperty(target.m_property, value);
        }
        if (target.m_property == KcString("speech_volume")) {
            // Each change of the speech volume pushes the preview half a second further on, so
            // stepping quickly through values plays the sample once, after the last step. Update
            // does the playing.
            m_preview_time = KnTimeWin32::AppTime() + 500;
        }
    }
}

void qcOptions::Apply() const
{
    KcConfig& config = KcConfig::Instance();
    for (const auto& entry : m_options) {
        const sOption& option = entry.m_value;
        // An option whose row was never made has no value to write.
        if (!option.m_p_control) {
            continue;
        }
        // Read once per option, then scaled separately for each target, since targets may have
        // different ranges.
        const float v = ControlValue(option);
        for (unsigned i = 0; i < option.m_targets.Count(); ++i) {
            const sTarget& t = option.m_targets[i];
            switch (option.m_type) {
            case OT_IntegerSlider:
                // Halfway along a range of 2 to 10 gives 2 + 0.5 * 8 = 6. The cast drops the
                // fraction, so 0.55 gives 6.4 and is stored as 6.
                config.SetValue(t.m_class, t.m_property,
                                static_cast<int>(t.m_minimum + v * (t.m_maximum - t.m_minimum)));
                break;
            case OT_FloatSlider:
                // Weighting the two ends gives exactly the minimum at 0 and exactly the maximum at
                // 1. A quarter of the way from 2 to 4 is 0.75 * 2 + 0.25 * 4 = 2.5.
                config.SetValue(t.m_class, t.m_property, (1.0f - v) * t.m_minimum + v * t.m_maximum);
                break;
            case OT_CheckBox: config.SetValue(t.m_class, t.m_property, v != 0.0f); break;
            default:
                // With no current choice the stored setting is left as it was.
                if (option.m_current >= 0) {
                    config.SetValue(t.m_class, t.m_property, option.m_choices[static_cast<unsigned>(option.m_current)]);
                }
            }
        }
    }
    // Reloaded once, after the last value is written, so that the new settings take effect
    // together.
    KcRegistry::Instance().LoadSystemConfiguration();
}

void qcOptions::Update()
{
    for (const auto& entry : m_options) {
        const sOption& option = entry.m_value;
        // Options that are not immediate wait for Apply, and without a row there is no control to
        // compare.
        if (!option.m_immediate || !option.m_p_control) {
            continue;
        }
        // This catches a control changed outside OnSelect and Step, which apply their changes
        // themselves. The first target stands for the whole option, but ApplyNow then sets them
        // all.
        const sTarget& first = option.m_targets[0];
        const KcClass* c = KcRegistry::Instance().FindClass(first.m_class);
        const KcValue live = c ? c->Property(first.m_property) : KcValue();
        bool differs;
        if (option.m_type == OT_CheckBox) {
            differs = option.m_p_control->Selected() != live.Bool(true);
        } else if (option.m_type == OT_Choice) {
            differs = option.m_current >= 0 &&
                      !(option.m_p_control->Title() == option.m_choices[static_cast<unsigned>(option.m_current)]);
        } else {
            differs = ControlValue(option) != live.Float(true);
        }
        if (differs) {
            ApplyNow(option);
        }
    }
    const unsigned now = KnTimeWin32::AppTime();
    if (m_preview_time != never && now > m_preview_time && m_p_speech) {
        // A sample still playing is not cut off: the preview is put off by another half second and
        // tried again. Once started, it is cleared so that it plays once per change.
        if (m_p_speech->IsPlaying()) {
            m_preview_time = now + 500;
        } else {
            m_p_speech->Play(0);
            m_preview_time = never;
        }
    }
}

void qcOptions::RestoreDefaults()
{
    const KcList<KcString> files = KnFileSystemWin32::FindFiles("defaults.ini", false);
    // Nothing is changed until the defaults have been found, opened and parsed, so a failure up to
    // that point leaves the present settings whole.
    if (files.Count() == 0) {
        return;
    }
    KcDiskFile file;
    if (!file.Open(*files.begin(), KiFile::mode_read)) {
        return;
    }
    KcINIFile defaults;
    if (!defaults.Load(&file)) {
        return;
    }
    KcConfig& config = KcConfig::Instance();
    // The comparison must come before the configuration is overwritten; afterwards both sides
    // would hold the same values.
    bool graphics_changed = false;
    for (const char* key : {"width", "height", "bit_depth"}) {
        graphics_changed = graphics_changed || defaults.Integer("KcGame", key, 0) != config.Integer("KcGame", key, 0);
    }
    const KcString driver = defaults.String("KcGame", "video_driver", KcString());
    // Defaults that name no driver do not count as a driver change.
    graphics_changed =
        graphics_changed || (!driver.IsEmpty() && !(driver == config.String("KcGame", "video_driver", KcString())));
    // The whole content is replaced, so settings absent from the defaults do not survive. The cast
    // picks the assignment of the base class, which takes a plain INI file.
    static_cast<KcINIFile&>(config) = defaults;
    KcInputMapper::Instance().ResetDefault();
    KcRegistry::Instance().LoadSystemConfiguration();
    // The restart is kept for a changed mode or driver, and comes after the reload so that it
    // works from the restored settings.
    if (graphics_changed) {
        if (KcGame* game = KcGame::Instance()) {
            game->RestartGraphics();
        }
    }
}

KcString qcOptions::DriverLabel(const KcString& name)
{
    const KcString upper = UpperCase(name);
    // A name of 21 characters is kept whole; one of 22 becomes its first 21 and three dots, 24 in
    // all.
    return upper.Length() > longest_label ? upper.Left(longest_label) + "..." : upper;
}

KcArray<KiGraphicsDevice::DisplayMode> qcOptions::ListedModes(const KiGraphicsDevice::Driver& driver)
{
    KcArray<KiGraphicsDevice::DisplayMode> modes;
    for (const KiGraphicsDevice::DisplayMode& mode : driver.m_modes) {
        // Both sides must be large enough: 800x600 is listed, 640x400 is not. Mode indices
        // throughout this class count the listed modes, not the driver's full list.
        if (mode.m_width >= 640 && mode.m_height >= 480) {
            modes.Add(mode);
        }
    }
    return modes;
}

KiGraphicsDevice::Driver qcOptions::GraphicsDriverFromIndex(int index) const
{
    int i = 0;
    for (const KiGraphicsDevice::Driver& driver : Drivers()) {
        // Returns a copy, because the list being walked is a temporary. An index that matches no
        // driver, such as -1, gives a default driver.
        if (i++ == index) {
            return driver;
        }
    }
    return KiGraphicsDevice::Driver();
}

int qcOptions::GraphicsDeviceIndex() const
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    if (!device) {
        return -1;
    }
    const KcString current = device->CurrentDriverName();
    int i = 0;
    for (const KiGraphicsDevice::Driver& driver : Drivers()) {
        // Matched by the full name, not by the shortened label on the button; -1 means there is no
        // device or its driver is not in the list.
        if (driver.m_name == current) {
            return i;
        }
        ++i;
    }
    return -1;
}

int qcOptions::NumberOfResolutionOptions(int driver) const
{
    return KcGame::FullScreen() ? static_cast<int>(ListedModes(GraphicsDriverFromIndex(driver)).Count()) : 1;
}

int qcOptions::GraphicsResolutionIndex(int driver) const
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    // For a driver that is not the current one the first mode is proposed; a windowed game has
    // just its one entry, at index 0.
    if (!device || driver != GraphicsDeviceIndex() || !KcGame::FullScreen()) {
        return 0;
    }
    const KiGraphicsDevice::DisplayMode current(device->Width(), device->Height(), device->BitDepth());
    const KcArray<KiGraphicsDevice::DisplayMode> modes = ListedModes(GraphicsDriverFromIndex(driver));
    for (unsigned i = 0; i < modes.Count(); ++i) {
        if (modes[i] == current) {
            return static_cast<int>(i);
        }
    }
    // The mode in use may be missing from the list, for example when it is smaller than 640x480.
    return -1;
}

void qcOptions::SetGraphicsDevice(int driver, int mode) const
{
    // The mode's upper limit is not tested here, as it depends on the driver and on the game being
    // full screen; RestartGraphics tests it.
    if (driver < 0 || mode < 0 || driver >= static_cast<int>(Drivers().Count())) {
        return;
    }
    RestartGraphics(driver, mode);
}

void qcOptions::RestartGraphics(int driver, int mode) const
{
    const KiGraphicsDevice::Driver chosen = GraphicsDriverFromIndex(driver);
    KcConfig& config = KcConfig::Instance();
    if (!KcGame::FullScreen()) {
        // The windowed entry keeps the window's size and stays windowed.
        config.SetValue("KcGame", "full_screen", false);
    } else {
        const KcArray<KiGraphicsDevice::DisplayMode> modes = ListedModes(chosen);
        // Tested before the first write, so a mode out of range leaves the configuration
        // untouched, the driver included.
        if (mode < 0 || mode >= static_cast<int>(modes.Count())) {
            return;
        }
        const KiGraphicsDevice::DisplayMode& m = modes[static_cast<unsigned>(mode)];
        config.SetValue("KcGame", "width", static_cast<int>(m.m_width));
        config.SetValue("KcGame", "height", static_cast<int>(m.m_height));
        config.SetValue("KcGame", "bit_depth", static_cast<int>(m.m_bit_depth));
        config.SetValue("KcGame", "full_screen", true);
    }
    config.SetValue("KcGame", "video_driver", chosen.m_name);
    // The order matters: the settings are written, KcGame's class loads them, and only then do the
    // graphics restart, so that the restart uses the new driver and mode.
    if (KcClass* game_class = KcRegistry::Instance().ClassFromName("KcGame")) {
        game_class->LoadConfiguration();
    }
    if (KcGame* game = KcGame::Instance()) {
        game->RestartGraphics();
    }
}
