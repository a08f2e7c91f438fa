/*
 * Tests the pointer that listens to mouse commands, the cursor drawn from a sprite, and the single
 * mouse object that joins the two. Scripted device values pass through Step into the input mapper,
 * which hands them to the registered pointer; the mouse's Tick then moves the cursor there, and
 * Render draws it on a recording graphics device. A command scheme must be loaded before a pointer
 * can register. Because the mapper is shared by the whole process, the case of a missing command
 * runs in a process of its own.
 */
#include "engine/gui/Mouse.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/InputDevice.h"
#include "engine/app/InputMapper.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/String.h"
#include "support/GraphicsTesting.h"
#include "support/ScriptedInputDevice.h"
#include "support/TempFolder.h"

namespace
{
typedef KcGraphicsEngine E;
const unsigned M = KiInputDevice::device_mouse;
// Indices of the mouse controls as passed to Frame().Set, matching the axes and buttons that the
// scheme below names.
const unsigned mouse_z = 2, mouse_abs_x = 3, mouse_abs_y = 4, mouse_button1 = 5, mouse_button3 = 7;

const char* const pointer_scheme = "[PointerX]\nMouse , MouseAbsXAxis\n[PointerY]\nMouse , MouseAbsYAxis\n"
                                   "[PointerZ]\nMouse , MouseZAxis\n[PointerButton1]\nMouse , MouseButton1\n"
                                   "[PointerButton2]\nMouse , MouseButton2\n[PointerButton3]\nMouse , MouseButton3\n";
const char* const commands[] = {"PointerX",       "PointerY",       "PointerZ",
                                "PointerButton1", "PointerButton2", "PointerButton3"};

// The engine's text files end their lines with CR LF.
std::string WithCRLF(const std::string& text)
{
    std::string crlf;
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return crlf;
}

// A scheme in a temporary "configs/", the scripted input device and the
// recording graphics device.
class MouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Entering the folder comes first, since the scheme is written and loaded by the relative
        // path "configs/".
        m_folder.Enter();
        KcResourceManager::Instance().Initialise();
        m_p_input = KcScriptedInputDevice::Create();
        ASSERT_NE(m_p_input, nullptr);
        Scheme("pointer.ini", pointer_scheme);
    }
    void TearDown() override
    {
        // The mouse goes before the purge, because its cursor's sprite uses a texture and the
        // purge drops unreferenced resources only.
        KcMouse::Destroy();
        KiInputDevice::Destroy();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }

    void Scheme(const std::string& name, const std::string& text)
    {
        m_folder.Write("configs/" + name, WithCRLF(text));
        // A failed assertion ends only this helper, but as a fatal failure during SetUp it still
        // keeps the test body from running.
        ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(("configs/" + name).c_str()));
    }
    void Step()
    {
        // The device must update first, so that the mapper passes on the values of this frame and
        // not those of the one before.
        KiInputDevice::Instance()->Update();
        KcInputMapper::Instance().Update();
    }
    static bool AnyRegistered(const KcPointer& pointer)
    {
        bool any = false;
        for (const char* command : commands) {
            any = any || KcInputMapper::Instance().IsRegistered(pointer.ID(), command);
        }
        return any;
    }

    KcTempFolder m_folder;
    KcRecordingDeviceScope m_graphics;
    // Not owned here: the device is released through KiInputDevice::Destroy in TearDown.
    KcScriptedInputDevice* m_p_input = nullptr;
};
}  // namespace

TEST_F(MouseTest, PointerFollowsThePositionsAndReadsEachButtonChangeOnce)
{
    KcPointer pointer;
    ASSERT_TRUE(pointer.Get());
    EXPECT_TRUE(pointer.Get()) << "already registered";
    m_p_input->Frame().Set(M, mouse_abs_x, 320).Set(M, mouse_abs_y, 200).Set(M, mouse_z, 3).Set(M, mouse_button1, 1);
    Step();
    EXPECT_EQ(pointer.XAxis(), 320);
    EXPECT_EQ(pointer.YAxis(), 200);
    EXPECT_EQ(pointer.ZAxis(), 3);
    // Bit 0 says the button is down and bit 1 that it changed since the last read, and reading
    // clears bit 1. A press therefore reads 3 then 1, and a release 2 then 0.
    EXPECT_EQ(pointer.Button1(), 3) << "pressed";
    EXPECT_EQ(pointer.Button1(), 1) << "held";
    EXPECT_EQ(pointer.Button3(), 0);
    m_p_input->Frame().Set(M, mouse_button1, 0).Set(M, mouse_button3, 1);
    Step();
    EXPECT_EQ(pointer.Button1(), 2) << "released";
    EXPECT_EQ(pointer.Button1(), 0);
    EXPECT_EQ(pointer.Button3(), 3);
    EXPECT_EQ(pointer.Button2(), 0);

    pointer.Release();
    EXPECT_FALSE(AnyRegistered(pointer));
    m_p_input->Frame().Set(M, mouse_abs_x, 10);
    Step();
    EXPECT_EQ(pointer.XAxis(), 320) << "released pointers hear nothing";
}

namespace
{
// In a fresh process, whose mapper has never known "PointerButton3": 0 when
// all went as it should.
int RegisterWithoutButton3()
{
    KcTempFolder folder;
    folder.Enter();
    std::string scheme = pointer_scheme;
    // The section for button 3 is the last in the scheme, so erasing from its heading to the end
    // leaves the others whole.
    scheme.erase(scheme.find("[PointerButton3]"));
    folder.Write("configs/partial.ini", WithCRLF(scheme));
    KcInputMapper& mapper = KcInputMapper::Instance();
    mapper.LoadScheme("configs/partial.ini");
    // Makes sure the setup holds: the partial scheme was loaded and nothing earlier taught the
    // mapper the missing command. Each step returns its own number, so the exit code tells which
    // one failed.
    if (!mapper.FindCommand("PointerButton2") || mapper.FindCommand("PointerButton3")) {
        return 1;
    }
    KcPointer pointer;
    // Get registers all the commands or none: one unknown command makes it fail, and the loop
    // below checks that the known ones were not left registered.
    if (pointer.Get() || pointer.IsRegistered()) {
        return 2;
    }
    for (const char* command : commands) {
        if (mapper.IsRegistered(pointer.ID(), command)) {
            return 3;
        }
    }
    folder.Write("configs/pointer.ini", WithCRLF(pointer_scheme));
    mapper.LoadScheme("configs/pointer.ini");
    // The failed attempt must not spoil the pointer: once the full scheme is loaded, the same
    // object can register.
    return pointer.Get() && mapper.IsRegistered(pointer.ID(), "PointerButton3") ? 0 : 4;
}
}  // namespace

// The mapper keeps every command a scheme ever named, so the scheme that
// lacks one is tried in a process of its own.
TEST(PointerScheme, WithoutAPointerCommandNoneStaysRegistered)
{
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // so the child does not inherit a mapper that other tests have filled.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child with the returned code without running static destructors. The
    // function's own locals, the temporary folder among them, are already destroyed by then.
    EXPECT_EXIT(std::_Exit(RegisterWithoutButton3()), ::testing::ExitedWithCode(0), "");
}

TEST_F(MouseTest, DefaultCursorSitsAtThePointerLessItsHotSpot)
{
    KcMouse* mouse = KcMouse::Create();
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(KcMouse::Instance(), mouse);
    EXPECT_EQ(KcMouse::Create(), mouse) << "one mouse";
    EXPECT_TRUE(mouse->Pointer().IsRegistered());
    m_p_input->Frame().Set(M, mouse_abs_x, 300).Set(M, mouse_abs_y, 200);
    Step();
    // Step only brings the position to the pointer; the cursor takes it over in Tick.
    mouse->Tick();
    const KcCursor& cursor = mouse->Cursor();
    EXPECT_EQ(cursor.GetPoint(), KcPoint<int>(300, 200));
    EXPECT_EQ(cursor.HotSpot(), KcPoint<int>(4, 4));
    const KcSprite* sprite = cursor.Sprite();
    ASSERT_NE(sprite, nullptr);
    // The sprite's corner is the point less the hot spot: 300 - 4 and 200 - 4. GetPoint still
    // answers the point itself.
    EXPECT_FLOAT_EQ(sprite->X(), 296);
    EXPECT_FLOAT_EQ(sprite->Y(), 196);
    EXPECT_FLOAT_EQ(sprite->Z(), 0.1f);
    ASSERT_NE(sprite->Texture(), nullptr);
    EXPECT_EQ(sprite->Texture()->Name(), "texture:/images/cursors/pre_alpha_cursor");
    EXPECT_EQ(sprite->Tint(), KcColour(1.0f, 0.749f, 0.0f));
    EXPECT_TRUE(sprite->Additive());
    EXPECT_TRUE(sprite->Filter());

    KcMouse::Destroy();
    EXPECT_EQ(KcMouse::Instance(), nullptr);
    // With the mouse gone, another pointer can register for the same commands.
    KcPointer other;
    EXPECT_TRUE(other.Get());
}

TEST_F(MouseTest, CursorOriginIsTakenOffThePoint)
{
    // The first point is taken as it is, while Update subtracts the origin (100, 50): (150, 60)
    // becomes (50, 10), and the hot spot then puts the sprite at 50 - 4 = 46.
    KcCursor cursor(KcPoint<int>(5, 6), KcPoint<int>(100, 50));
    EXPECT_EQ(cursor.GetPoint(), KcPoint<int>(5, 6));
    cursor.Update(KcPoint<int>(150, 60));
    EXPECT_EQ(cursor.GetPoint(), KcPoint<int>(50, 10));
    EXPECT_FLOAT_EQ(cursor.Sprite()->X(), 46);
}

TEST_F(MouseTest, EmptyCursorHidesItAndTheDefaultComesBack)
{
    KcMouse* mouse = KcMouse::Create();
    KcCursor& cursor = mouse->Cursor();
    cursor.Set("", KcPoint<int>(1, 1));
    EXPECT_EQ(cursor.Sprite(), nullptr);
    KcGraphicsEngine engine;
    // Clears what was recorded before, so that the count covers this Render alone. Without a
    // sprite nothing is drawn.
    m_graphics->Forget();
    mouse->Render(engine);
    EXPECT_TRUE(m_graphics->Primitives().empty());

    cursor.Set("texture:/images/cursors/hand", KcPoint<int>(2, 3));
    ASSERT_NE(cursor.Sprite(), nullptr);
    // A cursor set by name is additive like the default one but not filtered.
    EXPECT_FALSE(cursor.Sprite()->Filter());
    EXPECT_TRUE(cursor.Sprite()->Additive());
    EXPECT_EQ(cursor.HotSpot(), KcPoint<int>(2, 3));

    cursor.SetDefault();
    EXPECT_EQ(cursor.HotSpot(), KcPoint<int>(4, 4));
    EXPECT_EQ(cursor.Sprite()->Texture()->Name(), "texture:/images/cursors/pre_alpha_cursor");
    m_graphics->Forget();
    mouse->Render(engine);
    EXPECT_EQ(m_graphics->Primitives().size(), 1u);

    // A copy gets a sprite of its own, so moving one cursor cannot move the other, while the
    // texture is shared.
    KcCursor copy(cursor);
    EXPECT_NE(copy.Sprite(), cursor.Sprite());
    EXPECT_EQ(copy.Sprite()->Texture(), cursor.Sprite()->Texture());
}

TEST_F(MouseTest, RenderRestoresTheTransformCameraClipPlanesAndViewportAndLeavesTheRest)
{
    KcMouse* mouse = KcMouse::Create();
    m_p_input->Frame().Set(M, mouse_abs_x, 100).Set(M, mouse_abs_y, 50);
    Step();
    mouse->Tick();
    KcGraphicsEngine engine;
    // The viewport, camera, clip planes and transform are given unusual values, so that a Render
    // which failed to put them back would show.
    engine.SetViewport(E::sViewport{10, 20, 300, 200}, false);
    engine.SetPinholeCamera(E::tVector(0, 0, -10), E::tVector(0, 0, 0), E::tVector(0, 1, 0), 1.0f);
    engine.SetClipPlanes(1.0f, 500.0f, E::tPlane(E::tVector(0, 1, 0), 2));
    E::tMatrix moved(KIdentity);
    moved.m30 = 7;
    engine.SetTransform(moved);
    engine.SetGlobalAlpha(0.5f);
    // A copy, not a reference, so that it keeps the old values while Render changes the engine.
    const E::sState before = engine.State();

    m_graphics->Forget();
    mouse->Render(engine);
    ASSERT_EQ(m_graphics->Primitives().size(), 1u);
    const auto& quad = m_graphics->Primitives()[0];
    // The pointer at 100 less the hot spot 4. Neither the viewport's offset nor the moved
    // transform shifts the quad, though the engine's alpha of 0.5 still reaches it.
    EXPECT_EQ(KBoundsOf(quad).left, 96) << "drawn in window pixels";
    EXPECT_FLOAT_EQ(quad.m_vertices[0].m_state.m_alpha, 0.5f);
    EXPECT_EQ(m_graphics->ViewportSet(), (E::sViewport{0, 0, 640, 480}));

    const E::sState& after = engine.State();
    EXPECT_EQ(after.m_local_to_world, before.m_local_to_world);
    EXPECT_EQ(after.m_camera.m_eye, before.m_camera.m_eye);
    EXPECT_EQ(after.m_camera.m_orthographic, before.m_camera.m_orthographic);
    EXPECT_TRUE(after.m_clip_planes == before.m_clip_planes);
    EXPECT_TRUE(after.m_clip_planes.m_user_plane_enabled);
    EXPECT_EQ(after.m_viewport, before.m_viewport);
    // These settings are not put back: Render leaves them as the cursor set them, so whatever
    // draws next has to choose its own.
    EXPECT_EQ(after.m_polygon.m_cull, E::C_None);
    EXPECT_EQ(after.m_polygon.m_z_test, E::ZT_None);
    EXPECT_FALSE(after.m_polygon.m_z_write);
    EXPECT_FALSE(after.m_polygon.m_use_texture_alpha);
    EXPECT_EQ(after.m_polygon.m_blend, E::B_AlphaPlusOne) << "the cursor's own blending";
    EXPECT_EQ(after.m_polygon.m_texture.m_filter, E::TF_Linear) << "the default cursor is filtered";
}
