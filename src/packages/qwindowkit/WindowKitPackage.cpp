// The package through which the front end's scripts open screens by class
// name and build the windows of the current GUI screen.
//
// Screens: the game's deferred operations, refused (error 0x50001, result
// false) for a name that is not a registered screen class, so that a script's
// typing error neither creates nothing a frame later nor pops every screen.
//
// Windows: made in the window manager of the game's current GUI screen and
// owned by it, so they go when that screen's display does; natives take
// only windows of that manager, and destroy only windows this package made
// (a control's own parts belong to the control).
#include <algorithm>
#include <set>
#include <utility>

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/gui/Border.h"
#include "engine/gui/Button.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowFrame.h"
#include "engine/gui/WindowManager.h"
#include "engine/utils/Debug.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/frontend/Options.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qWindowKit";

namespace
{
KcGame* Application()
{
    return KObjectCast<KcGame>(KcApp::Instance());
}

// Screens.

// The name of a registered screen class; otherwise records 0x50001.
bool IsScreenClass(const KcString& name)
{
    const KcClass* screen_class = KcRegistry::Instance().FindClass(name);
    if (screen_class && screen_class->IsDerivedFrom(KiScreen::StaticClass())) {
        return true;
    }
    KDebugSignalError(error_not_a_screen);
    return false;
}

template<void (KcGame::*operation)(const KcString&)>
void NamedScreenOperation(KcArgs& args, KcScriptTask&)
{
    KcGame* game = Application();
    const KcString name = QArgString(args, 0);
    const bool queued = game && IsScreenClass(name);
    if (queued) {
        (game->*operation)(name);
    }
    QReturnBool(args, queued);
}

template<void (KcGame::*operation)()>
void ScreenOperation(KcArgs&, KcScriptTask&)
{
    if (KcGame* game = Application()) {
        (game->*operation)();
    }
}

// Windows.

// The ids of the windows this package made; a window gone since is found no
// more by its id.
std::set<unsigned>& MadeWindows()
{
    static std::set<unsigned> made;
    return made;
}

KcWindowManager* CurrentManager()
{
    KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
    return screen ? screen->WindowManager() : nullptr;
}

// The window of the cell when it is a T of the current GUI screen's manager.
template<class T = KcWindow>
T* WindowArg(const KcArgs& args, unsigned index)
{
    KcWindowManager* manager = CurrentManager();
    T* window = QArgObject<T>(args, index);
    return manager && window && window->WindowManager() == manager ? window : nullptr;
}

bool MadeHere(const KcWindow* window)
{
    return window && MadeWindows().count(window->ID());
}

// The parent cell: a window of the current screen, or 0 for its top window.
KcWindow* ParentArg(const KcArgs& args, unsigned index)
{
    if (QArgID(args, index) == 0) {
        KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        return screen && screen->WindowManager() ? screen->TopWindow() : nullptr;
    }
    return WindowArg(args, index);
}

KcRect<int> RectArg(const KcArgs& args, unsigned first)
{
    return {QArgInt(args, first), QArgInt(args, first + 1), QArgInt(args, first + 2), QArgInt(args, first + 3)};
}

// The customisable look starts black, which reads on no page of the game:
// the kit's windows start in the game's orange, as its own screens draw.
void GiveTheGamesColours(KcWindow* window)
{
    if (qcCustomisableWindowAvatar* look = qcCustomisableWindowAvatar::Of(window)) {
        look->SetStateColours(qcWindowAvatar::Orange(), qcWindowAvatar::BrightOrange(), qcWindowAvatar::DimmedOrange());
    }
}

// Arguments: parent, left, top, right, bottom, then the control's own. A
// window its parent did not take is deleted: nothing would own it.
template<class T>
T* Made(KcArgs& args, T* window)
{
    window->Set(ParentArg(args, 0), RectArg(args, 1));
    if (!window->ParentWindow()) {
        delete window;
        return nullptr;
    }
    GiveTheGamesColours(window);
    MadeWindows().insert(window->ID());
    QReturnObject(args, window);
    return window;
}

template<class T>
void CreatePlain(KcArgs& args, KcScriptTask&)
{
    if (ParentArg(args, 0)) {
        Made(args, new T(CurrentManager()));
    }
}

void CreateEditBox(KcArgs& args, KcScriptTask&)
{
    if (ParentArg(args, 0)) {
        Made(args, new KcEditBox(CurrentManager(), QArgBool(args, 5)));
    }
}

void CreateListBox(KcArgs& args, KcScriptTask&)
{
    if (ParentArg(args, 0)) {
        KcListBox* list = Made(args, new KcListBox(CurrentManager()));
        const int type = QArgInt(args, 5);
        if (list && type >= KcListBox::SELECT_NONE && type <= KcListBox::SELECT_MULTIPLE) {
            list->SetSelectionType(static_cast<KcListBox::eSelectionType>(type));
        }
    }
}

void CreateSplitter(KcArgs& args, KcScriptTask&)
{
    if (ParentArg(args, 0)) {
        const unsigned border = static_cast<unsigned>(std::max(QArgInt(args, 5), 0));
        KcSplitterWindow* splitter =
            Made(args, new KcSplitterWindow(CurrentManager(), border, KcSplitterWindow::SS_Horizontal));
        if (splitter) {
            splitter->SetSplit(static_cast<unsigned>(std::max(QArgInt(args, 6), 0)));
        }
    }
}

void CreateVerticalScrollbar(KcArgs& args, KcScriptTask&)
{
    if (ParentArg(args, 0)) {
        Made(args, new KcVerticalScrollbar(CurrentManager(), QArgFloat(args, 5)));
    }
}

void CreateBorder(KcArgs& args, KcScriptTask&)
{
    if (ParentArg(args, 0)) {
        auto* border = new KcBorder(CurrentManager());
        border->SetWidth(static_cast<unsigned>(std::max(QArgInt(args, 5), 0)));
        Made(args, border);
    }
}

bool Inside(const KcWindow* window, const KcWindow* ancestor)
{
    for (; window; window = window->ParentWindow()) {
        if (window == ancestor) {
            return true;
        }
    }
    return false;
}

// No bar made here may keep scrolling a window that goes. The ids of
// windows gone already are dropped on the way.
void ForgetScrolledWindows(const KcWindow* going)
{
    std::set<unsigned>& made = MadeWindows();
    for (auto id = made.begin(); id != made.end();) {
        if (!KcWindow::FindWindow(*id)) {
            id = made.erase(id);
            continue;
        }
        auto* bar = KObjectCast<KcVerticalScrollbar>(*id);
        if (bar && Inside(bar->WindowToScroll(), going)) {
            bar->SetWindowToScroll(nullptr);
        }
        ++id;
    }
}

void DestroyWindow(KcArgs& args, KcScriptTask&)
{
    KcWindow* window = WindowArg(args, 0);
    if (!MadeHere(window)) {
        return;
    }
    ForgetScrolledWindows(window);
    MadeWindows().erase(window->ID());
    window->WindowManager()->DeleteWindow(window->ID());
}

void PlaceWindow(KcArgs& args, KcScriptTask&)
{
    KcWindow* window = WindowArg(args, 0);
    QReturnBool(args, window && window->Set(window->ParentWindow(), RectArg(args, 1)));
}

void SetTitle(KcArgs& args, KcScriptTask&)
{
    if (KcWindow* window = WindowArg(args, 0)) {
        window->SetTitle(QArgString(args, 1));
    }
}

void SetFont(KcArgs& args, KcScriptTask&)
{
    if (KcWindow* window = WindowArg(args, 0)) {
        window->SetFont(QArgString(args, 1));
    }
}

void SetVisible(KcArgs& args, KcScriptTask&)
{
    if (KcWindow* window = WindowArg(args, 0)) {
        window->SetVisible(QArgBool(args, 1));
    }
}

// The nine input handlers' script functions, in the toolkit's order: focus
// left, up, right, down, select, cancel, mouse down, up and held.
void SetInputFunctions(KcArgs& args, KcScriptTask&)
{
    if (KcWindow* window = WindowArg(args, 0)) {
        KcString names[9];
        for (unsigned i = 0; i < 9; ++i) {
            names[i] = QArgString(args, i + 1);
        }
        window->SetInputOverrideFunctions(names[0], names[1], names[2], names[3], names[4], names[5], names[6],
                                          names[7], names[8]);
    }
}

void SetSelectFunction(KcArgs& args, KcScriptTask&)
{
    if (auto* list = WindowArg<KcListBox>(args, 0)) {
        list->SetSelectFunction(QArgString(args, 1));
    }
}

void SetCancelFunction(KcArgs& args, KcScriptTask&)
{
    if (KcWindowManager* manager = CurrentManager()) {
        manager->SetControlFocusCancelFunction(QArgString(args, 0));
    }
}

// An entry is a window made here, neither the list nor one holding it.
void AddListEntry(KcArgs& args, KcScriptTask&)
{
    auto* list = WindowArg<KcListBox>(args, 0);
    KcWindow* entry = WindowArg(args, 1);
    if (list && MadeHere(entry) && !Inside(list, entry)) {
        list->AddEntry(entry->ID());
    }
}

void RemoveListEntry(KcArgs& args, KcScriptTask&)
{
    if (auto* list = WindowArg<KcListBox>(args, 0)) {
        if (KcWindow* entry = list->RemoveEntry(QArgInt(args, 1))) {
            ForgetScrolledWindows(entry);
            MadeWindows().erase(entry->ID());
            delete entry;
        }
    }
}

void SelectedListEntry(KcArgs& args, KcScriptTask&)
{
    unsigned id = 0;
    if (auto* list = WindowArg<KcListBox>(args, 0)) {
        list->SelectedEntry(id);
    }
    QReturnID(args, id);
}

void SetFocus(KcArgs& args, KcScriptTask&)
{
    if (KcWindow* window = WindowArg(args, 0)) {
        window->WindowManager()->SetFocus(window);
    }
}

void FocusedWindow(KcArgs& args, KcScriptTask&)
{
    KcWindowManager* manager = CurrentManager();
    QReturnObject(args, manager ? manager->Focus() : nullptr);
}

// An edit box's text, or a text window's page.
void SetText(KcArgs& args, KcScriptTask&)
{
    if (auto* edit = WindowArg<KcEditBox>(args, 0)) {
        edit->SetText(QArgString(args, 1));
    } else if (auto* text = WindowArg<KcTextWindow>(args, 0)) {
        text->SetText(QArgString(args, 1));
    }
}

// A text window's page from a resource request.
void SetResource(KcArgs& args, KcScriptTask&)
{
    if (auto* text = WindowArg<KcTextWindow>(args, 0)) {
        text->SetTextResource(QArgString(args, 1));
    }
}

void Seek(KcArgs& args, KcScriptTask&)
{
    auto* text = WindowArg<KcTextWindow>(args, 0);
    QReturnBool(args, text && text->Seek(QArgString(args, 1)));
}

void SetSplit(KcArgs& args, KcScriptTask&)
{
    if (auto* splitter = WindowArg<KcSplitterWindow>(args, 0)) {
        splitter->SetSplit(static_cast<unsigned>(std::max(QArgInt(args, 1), 0)));
    }
}

// Only a window made here, which this package forgets when it goes.
void SetWindowToScroll(KcArgs& args, KcScriptTask&)
{
    auto* bar = WindowArg<KcVerticalScrollbar>(args, 0);
    KcWindow* window = WindowArg(args, 1);
    if (bar && MadeHere(window)) {
        bar->SetWindowToScroll(window);
    }
}

// The look: the factory's style, and the customisable avatar's colours,
// pieces, text placing and icons for the neutral, focused and selected states.

void SetStyle(KcArgs& args, KcScriptTask&)
{
    if (KcWindow* window = WindowArg(args, 0)) {
        window->ReplaceAvatar(QArgString(args, 1));
        GiveTheGamesColours(window);
    }
}

qcCustomisableWindowAvatar* LookArg(const KcArgs& args)
{
    return qcCustomisableWindowAvatar::Of(WindowArg(args, 0));
}

KcColour ColourArg(const KcArgs& args, unsigned first)
{
    return KcColour(QArgFloat(args, first), QArgFloat(args, first + 1), QArgFloat(args, first + 2));
}

void SetStateColours(KcArgs& args, KcScriptTask&)
{
    if (qcCustomisableWindowAvatar* look = LookArg(args)) {
        look->SetStateColours(ColourArg(args, 1), ColourArg(args, 4), ColourArg(args, 7));
    }
}

// The texture, then left, middle and right of each state, four integers a
// piece.
void SetStateTextures(KcArgs& args, KcScriptTask&)
{
    if (qcCustomisableWindowAvatar* look = LookArg(args)) {
        KcRect<int> pieces[9];
        for (unsigned i = 0; i < 9; ++i) {
            pieces[i] = RectArg(args, 2 + 4 * i);
        }
        look->SetStateTextures(QArgString(args, 1), pieces[0], pieces[1], pieces[2], pieces[3], pieces[4], pieces[5],
                               pieces[6], pieces[7], pieces[8]);
    }
}

void SetTextFormatting(KcArgs& args, KcScriptTask&)
{
    if (qcCustomisableWindowAvatar* look = LookArg(args)) {
        look->SetTextFormatting(QArgBool(args, 1), static_cast<unsigned>(std::max(QArgInt(args, 2), 0)));
    }
}

bool IconArg(const KcArgs& args, unsigned index, qcCustomisableWindowAvatar::eIcon& icon)
{
    const int value = QArgInt(args, index);
    icon = static_cast<qcCustomisableWindowAvatar::eIcon>(value);
    return value >= 0 && value < qcCustomisableWindowAvatar::icon_count;
}

void SetStateIcons(KcArgs& args, KcScriptTask&)
{
    qcCustomisableWindowAvatar* look = LookArg(args);
    qcCustomisableWindowAvatar::eIcon icons[3];
    if (look && IconArg(args, 1, icons[0]) && IconArg(args, 2, icons[1]) && IconArg(args, 3, icons[2])) {
        look->SetStateIcons(icons[0], icons[1], icons[2]);
    }
}

// The cell on the alpha map, its corner in the window and the slot.
void SetAlphaMappedIcon(KcArgs& args, KcScriptTask&)
{
    if (qcCustomisableWindowAvatar* look = LookArg(args)) {
        look->SetAlphaMappedIcon(RectArg(args, 1), KcPoint<int>(QArgInt(args, 5), QArgInt(args, 6)),
                                 static_cast<unsigned>(QArgInt(args, 7)));
    }
}

// The options registry, when it exists (the options screen makes it).

template<class T>
T OptionArg(const KcArgs& args, unsigned index);
template<>
float OptionArg<float>(const KcArgs& args, unsigned index)
{
    return QArgFloat(args, index);
}
template<>
int OptionArg<int>(const KcArgs& args, unsigned index)
{
    return QArgInt(args, index);
}
template<>
bool OptionArg<bool>(const KcArgs& args, unsigned index)
{
    return QArgBool(args, index);
}
template<>
KcString OptionArg<KcString>(const KcArgs& args, unsigned index)
{
    return QArgString(args, index);
}

template<class... T, std::size_t... index>
void RegisterWith(const KcArgs& args, std::index_sequence<index...>)
{
    if (qcOptions* options = qcOptions::Instance()) {
        options->Register(QArgString(args, 0), QArgString(args, 1), QArgString(args, 2),
                          OptionArg<T>(args, 3 + index)...);
    }
}

// Name, class and property, then the form's own: range and immediacy, or
// immediacy alone, or the first choice and immediacy.
template<class... T>
void RegisterOptionNative(KcArgs& args, KcScriptTask&)
{
    RegisterWith<T...>(args, std::index_sequence_for<T...>{});
}

void AddStringPropertyOption(KcArgs& args, KcScriptTask&)
{
    if (qcOptions* options = qcOptions::Instance()) {
        options->AddStringPropertyOption(QArgString(args, 0), QArgString(args, 1));
    }
}

template<void (qcOptions::*operation)()>
void OptionsOperation(KcArgs&, KcScriptTask&)
{
    if (qcOptions* options = qcOptions::Instance()) {
        (options->*operation)();
    }
}

template<void (qcOptions::*operation)() const>
void ConstOptionsOperation(KcArgs&, KcScriptTask&)
{
    if (qcOptions* options = qcOptions::Instance()) {
        (options->*operation)();
    }
}

void CheckOption(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, qcOptions::CheckOption(QArgString(args, 0), QArgString(args, 1)));
}

// The options' rows in a list box of the current screen.
template<void (qcOptions::*operation)(KcListBox*)>
void OptionsListOperation(KcArgs& args, KcScriptTask&)
{
    qcOptions* options = qcOptions::Instance();
    auto* list = WindowArg<KcListBox>(args, 0);
    if (options && list) {
        (options->*operation)(list);
    }
}

void CreateGraphicsDeviceOptionButtons(KcArgs& args, KcScriptTask&)
{
    if (const qcOptions* options = qcOptions::Instance()) {
        QReturnList(args, options->CreateGraphicsDeviceOptionButtons());
    }
}

void CreateGraphicsResolutionOptionButtons(KcArgs& args, KcScriptTask&)
{
    if (const qcOptions* options = qcOptions::Instance()) {
        QReturnList(args, options->CreateGraphicsResolutionOptionButtons(QArgInt(args, 0), QArgBool(args, 1)));
    }
}

void GraphicsDeviceIndex(KcArgs& args, KcScriptTask&)
{
    if (const qcOptions* options = qcOptions::Instance()) {
        args.SetReturnValue(options->GraphicsDeviceIndex());
    }
}

template<int (qcOptions::*query)(int) const>
void DriverQuery(KcArgs& args, KcScriptTask&)
{
    if (const qcOptions* options = qcOptions::Instance()) {
        args.SetReturnValue((options->*query)(QArgInt(args, 0)));
    }
}

template<void (qcOptions::*operation)(int, int) const>
void DriverModeOperation(KcArgs& args, KcScriptTask&)
{
    if (const qcOptions* options = qcOptions::Instance()) {
        (options->*operation)(QArgInt(args, 0), QArgInt(args, 1));
    }
}

const qcNativeTable natives{{"SetScreen", &NamedScreenOperation<&KcGame::SetScreen>},
                            {"PushScreen", &NamedScreenOperation<&KcGame::PushScreen>},
                            {"PopScreen", &ScreenOperation<&KcGame::PopScreen>},
                            {"AddOverlayScreen", &NamedScreenOperation<&KcGame::AddOverlayScreen>},
                            {"RemoveLastOverlay", &ScreenOperation<&KcGame::RemoveLastOverlay>},
                            {"RemoveOverlaysAfter", &NamedScreenOperation<&KcGame::RemoveOverlaysAfter>},
                            {"PopScreensTo", &NamedScreenOperation<&KcGame::PopScreensTo>},
                            {"CreateWindow", &CreatePlain<KcWindow>},
                            {"CreateStatic", &CreatePlain<KcStaticWindow>},
                            {"CreateButton", &CreatePlain<KcButton>},
                            {"CreateEditBox", &CreateEditBox},
                            {"CreateListBox", &CreateListBox},
                            {"CreateTextWindow", &CreatePlain<KcTextWindow>},
                            {"CreateSplitter", &CreateSplitter},
                            {"CreateVerticalScrollbar", &CreateVerticalScrollbar},
                            {"CreateBorder", &CreateBorder},
                            {"DestroyWindow", &DestroyWindow},
                            {"PlaceWindow", &PlaceWindow},
                            {"SetTitle", &SetTitle},
                            {"SetFont", &SetFont},
                            {"SetVisible", &SetVisible},
                            {"SetInputFunctions", &SetInputFunctions},
                            {"SetSelectFunction", &SetSelectFunction},
                            {"SetCancelFunction", &SetCancelFunction},
                            {"AddListEntry", &AddListEntry},
                            {"RemoveListEntry", &RemoveListEntry},
                            {"SelectedListEntry", &SelectedListEntry},
                            {"SetFocus", &SetFocus},
                            {"FocusedWindow", &FocusedWindow},
                            {"SetText", &SetText},
                            {"SetResource", &SetResource},
                            {"Seek", &Seek},
                            {"SetSplit", &SetSplit},
                            {"SetWindowToScroll", &SetWindowToScroll},
                            {"SetStyle", &SetStyle},
                            {"SetStateColours", &SetStateColours},
                            {"SetStateTextures", &SetStateTextures},
                            {"SetTextFormatting", &SetTextFormatting},
                            {"SetStateIcons", &SetStateIcons},
                            {"SetAlphaMappedIcon", &SetAlphaMappedIcon},
                            {"RegisterFloatOption", &RegisterOptionNative<float, float, bool>},
                            {"RegisterIntOption", &RegisterOptionNative<int, int, bool>},
                            {"RegisterBoolOption", &RegisterOptionNative<bool>},
                            {"RegisterStringOption", &RegisterOptionNative<KcString, bool>},
                            {"AddStringPropertyOption", &AddStringPropertyOption},
                            {"UnregisterAllOptions", &OptionsOperation<&qcOptions::UnregisterAll>},
                            {"CheckOption", &CheckOption},
                            {"CreateOptionWindows", &OptionsListOperation<&qcOptions::CreateWindows>},
                            {"OptionsOnSelect", &OptionsListOperation<&qcOptions::OnSelect>},
                            {"OptionsOnLeft", &OptionsListOperation<&qcOptions::OnLeft>},
                            {"OptionsOnRight", &OptionsListOperation<&qcOptions::OnRight>},
                            {"ApplyOptions", &ConstOptionsOperation<&qcOptions::Apply>},
                            {"UpdateOptions", &OptionsOperation<&qcOptions::Update>},
                            {"RestoreDefaultOptions", &OptionsOperation<&qcOptions::RestoreDefaults>},
                            {"CreateGraphicsDeviceOptionButtons", &CreateGraphicsDeviceOptionButtons},
                            {"CreateGraphicsResolutionOptionButtons", &CreateGraphicsResolutionOptionButtons},
                            {"GraphicsDeviceIndex", &GraphicsDeviceIndex},
                            {"NumberOfResolutionOptions", &DriverQuery<&qcOptions::NumberOfResolutionOptions>},
                            {"GraphicsResolutionIndex", &DriverQuery<&qcOptions::GraphicsResolutionIndex>},
                            {"SetGraphicsDevice", &DriverModeOperation<&qcOptions::SetGraphicsDevice>},
                            {"RestartGraphics", &DriverModeOperation<&qcOptions::RestartGraphics>}};
}  // namespace
