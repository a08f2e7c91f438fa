/*
 * Turns input mapper messages into pointer state and draws a cursor sprite at that position.
 * KcPointer stores the latest axes and buttons in OnMessage; KcMouse::Tick copies the axes to the
 * cursor, and Render draws it where the last Tick put it. Windows read the same mouse through a
 * KiWindowPointer adapter, which is installed exactly while the KcMouse instance exists, unless
 * another pointer replaces it.
 */
#include "engine/gui/Mouse.h"

#include "engine/gui/WindowPointer.h"
#include "engine/gui/WindowShell.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Sprite.h"
#include "engine/utils/String.h"

namespace
{
// The place in this table is the command number given to the shell and returned in its messages: 0
// to 2 are axes, 3 to 5 buttons. Reordering it means changing OnMessage too.
const char* const pointer_commands[] = {"PointerX",       "PointerY",       "PointerZ",
                                        "PointerButton1", "PointerButton2", "PointerButton3"};
constexpr unsigned num_positions = 3;
constexpr unsigned num_commands = 6;

const char* const default_cursor = "texture:/images/cursors/pre_alpha_cursor";
const KcPoint<int> default_hot_spot(4, 4);
constexpr float cursor_depth = 0.1f;

// A sprite of the whole texture, tinted amber and added to what lies below.
std::unique_ptr<KcSprite> CursorSprite(const KcString& texture_request)
{
    auto sprite = std::make_unique<KcSprite>();
    sprite->SetTexturePage(texture_request);
    sprite->SetPageArea(KcRect<float>(0, 0, 1, 1));
    sprite->SetTint(KcColour(1.0f, 0.749f, 0.0f));
    sprite->SetAdditive(true);
    return sprite;
}
}  // namespace

KM_DEFINE_CLASS(KcPointer, KcObject);

// Takes the commands back from the shell, which would otherwise keep them registered under the id
// of a destroyed object.
KcPointer::~KcPointer()
{
    Release();
}

bool KcPointer::Get()
{
    if (m_registered) {
        return true;
    }
    KiWindowShell* shell = KiWindowShell::Instance();
    if (!shell) {
        return false;
    }
    for (unsigned i = 0; i < num_commands; ++i) {
        const unsigned mask = i < num_positions ? KiWindowShell::event_position
                                                : KiWindowShell::event_pressed | KiWindowShell::event_released;
        if (!shell->RegisterCommand(ID(), pointer_commands[i], i, mask)) {
            // Withdraws all six names, including those not reached yet, so a failure halfway
            // leaves no partial registration and Get can be tried again.
            for (const char* command : pointer_commands) {
                shell->UnregisterCommand(ID(), command);
            }
            return false;
        }
    }
    m_registered = true;
    return true;
}

void KcPointer::Release()
{
    KiWindowShell* shell = KiWindowShell::Instance();
    if (!m_registered || !shell) {
        return;
    }
    for (const char* command : pointer_commands) {
        shell->UnregisterCommand(ID(), command);
    }
    m_registered = false;
}

// Returns the value as it was and clears bit 1 in the stored one, so 3 is returned and 1 remains.
// The change is seen by one reader: whoever reads first consumes it.
int KcPointer::Read(int& button)
{
    const int value = button;
    button &= ~2;
    return value;
}

// Tries the message as a position, then as a button. Whatever fits neither, or carries a command
// number outside its range, goes on to KcObject.
void KcPointer::OnMessage(KcPtr<KmBase> message)
{
    const KiWindowShell* shell = KiWindowShell::Instance();
    unsigned command = 0, events = 0;
    int value = 0;
    if (shell && shell->ReadPosition(*message, command, value)) {
        int* const axes[num_positions] = {&m_x, &m_y, &m_z};
        if (command < num_positions) {
            *axes[command] = value;
            return;
        }
    } else if (shell && shell->ReadButton(*message, command, events)) {
        // For a command below 3 this unsigned subtraction wraps to a huge number, which the test
        // below rejects.
        const unsigned index = command - num_positions;
        if (command >= num_positions && index < 3) {
            // Bit 0 of the events becomes the held bit and 2 marks the change. A later event
            // overwrites an unread one, so a press and release between two reads give 2.
            m_buttons[index] = static_cast<int>(events & 1) | 2;
            return;
        }
    }
    KcObject::OnMessage(message);
}

KcCursor::KcCursor() : KcCursor(KcPoint<int>(0, 0), KcPoint<int>(0, 0)) {}

KcCursor::KcCursor(const KcPoint<int>& position, const KcPoint<int>& origin) : m_position(position), m_origin(origin)
{
    SetDefault();
}

// Copies the sprite itself rather than sharing it, so that each cursor moves its own.
KcCursor::KcCursor(const KcCursor& other)
    : m_position(other.m_position), m_origin(other.m_origin),
      m_p_sprite(other.m_p_sprite ? std::make_unique<KcSprite>(*other.m_p_sprite) : nullptr),
      m_hot_spot(other.m_hot_spot)
{}

KcCursor& KcCursor::operator=(const KcCursor& other)
{
    if (this != &other) {
        m_position = other.m_position;
        m_origin = other.m_origin;
        m_p_sprite = other.m_p_sprite ? std::make_unique<KcSprite>(*other.m_p_sprite) : nullptr;
        m_hot_spot = other.m_hot_spot;
    }
    return *this;
}

// Defined here because the header merely declares KcSprite, and unique_ptr needs the complete type
// to delete it.
KcCursor::~KcCursor() = default;

// The origin is taken off the stored position, the hot spot just off the sprite's. Point (100, 50)
// with origin (0, 0) and hot spot (4, 4) leaves GetPoint at (100, 50) and puts the sprite at (96,
// 46).
void KcCursor::Update(const KcPoint<int>& point)
{
    m_position = KcPoint<int>(point.x - m_origin.x, point.y - m_origin.y);
    PlaceSprite();
}

void KcCursor::PlaceSprite()
{
    if (m_p_sprite) {
        m_p_sprite->SetPos(static_cast<float>(m_position.x - m_hot_spot.x),
                           static_cast<float>(m_position.y - m_hot_spot.y), cursor_depth);
    }
}

// The new sprite is not placed here; the next Update moves it to the cursor.
void KcCursor::Set(const KcString& texture_request, const KcPoint<int>& hot_spot)
{
    m_p_sprite.reset();
    m_hot_spot = hot_spot;
    if (!texture_request.IsEmpty()) {
        m_p_sprite = CursorSprite(texture_request);
    }
}

void KcCursor::SetDefault()
{
    m_p_sprite = CursorSprite(default_cursor);
    m_p_sprite->SetFilter(true);
    m_hot_spot = default_hot_spot;
}

void KcCursor::Render(KcGraphicsEngine& engine) const
{
    if (m_p_sprite) {
        m_p_sprite->Render(engine);
    }
}

KcMouse* KcMouse::m_p_instance = nullptr;

namespace
{
// What windows read of the mouse: the cursor's position and the left button.
class KcMouseWindowPointer final : public KiWindowPointer
{
public:
    // Both methods use the instance without a null check, so this object may be installed only
    // while a mouse exists.
    KcPoint<int> Position() const override { return KcMouse::Instance()->Cursor().GetPoint(); }
    int Button1() override { return KcMouse::Instance()->Pointer().Button1(); }
};

KcMouseWindowPointer mouse_window_pointer;
}  // namespace

KcMouse* KcMouse::Create()
{
    if (!m_p_instance) {
        m_p_instance = new KcMouse();
        // Done just when the mouse is made, so calling Create again does not displace a pointer
        // installed since.
        KiWindowPointer::SetInstance(&mouse_window_pointer);
    }
    return m_p_instance;
}

void KcMouse::Destroy()
{
    // Removed before the mouse is deleted, so that windows do not reach it through a null
    // instance. A pointer installed by someone else stays.
    if (KiWindowPointer::Instance() == &mouse_window_pointer) {
        KiWindowPointer::SetInstance(nullptr);
    }
    delete m_p_instance;
    m_p_instance = nullptr;
}

KcMouse::KcMouse()
{
    // The result is not kept: if registration fails, the axes stay 0 and IsRegistered tells.
    m_pointer.Get();
}

void KcMouse::Tick()
{
    m_cursor.Update(KcPoint<int>(m_pointer.XAxis(), m_pointer.YAxis()));
}

void KcMouse::Render(KcGraphicsEngine& engine)
{
    // The push has to precede the overlay state, so that the pop can bring back what that state
    // replaces.
    engine.Push(KcGraphicsEngine::D_TransformGroup);
    engine.SetOverlayState();
    m_cursor.Render(engine);
    engine.Pop();
}

void KcMouse::Render()
{
    Render(KcGraphicsEngine::Instance());
}
