/*
 * Checks how comms lay out, draw and take input for conversations, by reading back what the
 * recording device was sent. A test begins a conversation, lets it speak, and hands RenderText a
 * rectangle; that call both draws and sets the area in which the phrase is wrapped, so it has to
 * come before the phrase is skipped or ticked to its end. Wrapped lines are compared as one string
 * with a bar between lines, drawn ones as decoded text with position and alpha. Input schemes, the
 * mouse and the engine's render state outlive a single test, so the tests that change them put
 * them back at their end.
 */
#include "CommsTesting.h"

#include <map>
#include <string>
#include <vector>

#include "engine/app/InputDevice.h"
#include "engine/gui/Mouse.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/INIFile.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/ScriptedInputDevice.h"

namespace
{
// One drawn text: what it says, where its first glyph's top left is, its
// alpha and whether it was blended with what lies beneath.
struct sDrawn
{
    std::string text;
    float x, y, alpha;
    bool blended;
};

class CommsDisplayTest : public CommsTest
{
protected:
    CommsDisplayTest()
    {
        // One small scene, a null and a camera, serves as the head of every speaker. Each is
        // written where its URL will be looked for: what follows the first slash, plus the
        // extension, so x:/a/b becomes a/b.lws. An empty URL means the speaker has no scene in
        // that mode.
        KcLWSWriter head;
        head.AddNull("head");
        head.AddCamera();
        for (int mode = 0; mode < qcComms::display_mode_count; ++mode) {
            for (const char* url : qcComms::m_speaker_scene_urls[mode]) {
                const std::string request = url;
                if (!request.empty()) {
                    m_folder.Write(request.substr(request.find('/') + 1) + ".lws", head.Text());
                }
            }
        }
    }

    // The text primitives the steps draw.
    template<class tSteps>
    std::vector<sDrawn> Drawn(const tSteps& steps)
    {
        // Earlier primitives are dropped first, so the result holds only what the steps drew.
        m_device->Forget();
        steps();
        std::vector<sDrawn> drawn;
        for (const auto& primitive : m_device->Primitives()) {
            // A glyph's quad needs four vertices, so anything shorter can't be decoded as text.
            if (primitive.m_vertices.size() < 4) {
                continue;
            }
            const KcPoint<float> origin = KTextOrigin(primitive);
            drawn.push_back({KDecodeText(primitive), origin.x, origin.y, primitive.m_vertices[1].m_state.m_alpha,
                             primitive.m_blend == KcGraphicsEngine::B_AlphaPlusInvAlpha});
        }
        return drawn;
    }
    // Types the whole phrase into the area.
    void TypeInto(const char* key, const KcRect<int>& area)
    {
        Begun().Say(0, "name_dunn", key, true);
        Tick();
        // The area must be known before the skip, as the skip types the rest of the phrase at once
        // and wraps it to the area in force.
        Comms().RenderText(area.left, area.top, area.right, area.bottom);
        Press(qcComms::CMD_SkipPhrase);
        Tick();
    }

    // A question with the responses "Yes" (id 1) and "No" (id 2), typed
    // into the area and skipped, so that the responses are offered.
    qcConversation& Answering(const char* key, const KcRect<int>& area)
    {
        qcConversation& conversation = Begun();
        // The responses are added before the question is asked, and their order gives the index
        // that selection uses: "Yes" is 0, "No" is 1. The ids 1 and 2 are what the conversation
        // reports afterwards.
        conversation.AddResponse("answer_yes", "yes", 1);
        conversation.AddResponse("answer_no", "no", 2);
        conversation.Ask(0, "name_dunn", key);
        Tick();
        Comms().RenderText(area.left, area.top, area.right, area.bottom);
        Press(qcComms::CMD_SkipPhrase);
        Tick();
        // The first skip only completes the typing; the second ends the phrase, and then the
        // responses are offered.
        Press(qcComms::CMD_SkipPhrase);
        EXPECT_TRUE(Comms().IsResponding());
        return conversation;
    }

    KcRecordingDeviceScope m_device;
};
}  // namespace

// Lines as the area's height holds them, 2 to 4; columns as its width.
TEST_F(CommsDisplayTest, TheTextAreaHoldsTwoToFourLines)
{
    EXPECT_EQ(Comms().LineCount(), 4) << "mode 0's 100 pixels";
    EXPECT_EQ(Comms().ColumnCapacity(), 200 / glyph_width);
    Begun().Say(0, "name_dunn", "letters", true);
    Tick();
    const struct
    {
        int height, width;
        // Lines are 20 pixels apart and glyphs 6 wide. A height of 30 holds one line and is raised
        // to 2, 60 gives 3, and 500 would give 25 but stops at 4. A width of 3 holds no glyph and
        // is raised to 1 column, while 100000 would give 16666 and stops at 1023.
        int lines, columns;
    } cases[] = {{30, 300, 2, 50}, {60, 300, 3, 50}, {500, 300, 4, 50}, {10, 3, 2, 1}, {40, 100000, 2, 1023}};
    for (const auto& c : cases) {
        // The same phrase stays up through all cases; drawing into another rectangle is enough to
        // change the capacity.
        Comms().RenderText(0, 0, c.width, c.height);
        EXPECT_EQ(Comms().LineCount(), c.lines) << c.height;
        EXPECT_EQ(Comms().ColumnCapacity(), c.columns) << c.width;
    }
}

// Words wrap by pixels; one wider than the area breaks with "-".
TEST_F(CommsDisplayTest, WordsWrapAndALongOneBreaksWithAHyphen)
{
    const struct
    {
        const char* key;
        int width;
        const char* typed;
    } cases[] = {
        {"long", 120, "Dunn: Hello |wonderful world of |comms|"},
        {"longword", 60, "Dunn: abcd-|efghijklmn||"},
        {"long", 600, "Dunn: Hello wonderful world of comms|||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TypeInto(c.key, KcRect<int>(0, 0, c.width, 100));
        EXPECT_EQ(Typed(), c.typed);
        // Ended so that the next case starts on a conversation of its own.
        Comms().CurrentConversation(0)->End();
    }
}

// A run of glyphless characters still breaks at the column capacity.
TEST_F(CommsDisplayTest, GlyphlessCharactersBreakAtTheColumnCapacity)
{
    TypeInto("glyphless", KcRect<int>(0, 0, 60, 100));
    // Without glyphs the characters add no pixels, so only the column count can break the line. At
    // 10 columns the name and its colon leave room for 4, the next line takes 10 and the third the
    // last 6 of the 20; no hyphen is added.
    EXPECT_EQ(Typed(), "Dunn: \x80\x80\x80\x80|\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80|\x80\x80\x80\x80\x80\x80|");
}

// Moving the rectangle while typing wraps again what was typed so far.
TEST_F(CommsDisplayTest, MovingTheRectangleRewrapsWhatWasTyped)
{
    Begun().Say(0, "name_dunn", "long", true);
    Tick();
    Comms().RenderText(0, 0, 120, 100);
    // Stops partway through the second line, so that there is a wrap to undo and text still to
    // come.
    Tick(12);
    const std::string before = Typed();
    ASSERT_EQ(before.substr(0, 19), "Dunn: Hello |wonder");
    Comms().RenderText(0, 0, 600, 100);
    std::string joined = before;
    // Builds the expected result from what was typed: the first break goes, as 600 pixels hold the
    // whole phrase on one line. "Dunn: Hello |wonder||" becomes "Dunn: Hello wonder", followed by
    // the three bars of the empty lines. No tick lies between, so the drawing alone must wrap the
    // text again.
    joined.erase(joined.find('|'), 1);
    EXPECT_EQ(Typed(), joined.substr(0, joined.find('|')) + "|||");
    // Typing then goes on from the same character, with nothing lost or repeated by the new
    // wrapping.
    Tick(40);
    EXPECT_EQ(Typed(), "Dunn: Hello wonderful world of comms|||");
}

// The newest line lowest, the older ones above it; below them the
// responses, the selected one marked with ">" 2 pixels before it, the others
// at half alpha; all blended over what lies beneath.
TEST_F(CommsDisplayTest, TheDrawnTextShowsLinesBottomUpAndTheResponses)
{
    Answering("long", KcRect<int>(100, 50, 220, 150));
    ASSERT_TRUE(Comms().IsResponding());
    Press(qcComms::CMD_NextResponse);
    const std::vector<sDrawn> drawn = Drawn([] { Comms().RenderText(100, 50, 220, 150); });
    // Listed in drawing order, newest line first. The three lines stand at 50, 70 and 90 from the
    // area's top; the responses begin at its bottom edge, 150, indented by 10. The marker ends at
    // 108, two pixels before the selected text at 110.
    const std::vector<sDrawn> expected = {{"comms", 100, 90, 1.0f, true},
                                          {"wonderful world of ", 100, 70, 1.0f, true},
                                          {"Dunn: Hello ", 100, 50, 1.0f, true},
                                          {"Yes", 110, 150, 0.5f, true},
                                          {">", 108 - glyph_width, 170, 1.0f, true},
                                          {"No", 110, 170, 1.0f, true}};
    // The sizes must match before the loop may index both lists.
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drawn[i].text, expected[i].text) << i;
        EXPECT_FLOAT_EQ(drawn[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(drawn[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(drawn[i].alpha, expected[i].alpha) << i;
        EXPECT_EQ(drawn[i].blended, expected[i].blended) << i;
    }
    // Drawing also stores each response's rectangle, which the mouse test relies on to hit it.
    // "No" is two glyphs wide, so it spans 110 to 122.
    EXPECT_EQ(Comms().Responses()[1].m_rect, KcRect<int>(110, 170, 110 + 2 * glyph_width, 170 + line_height));
}

namespace
{
// The device's culling, depth test, depth write, texture alpha, fog and fill
// at each immediate draw from the call `from` on, followed through every call
// the device was sent.
std::vector<std::string> DrawStates(const std::vector<std::string>& calls, std::size_t from)
{
    std::map<std::string, std::string> state;
    std::vector<std::string> drawn;
    // Starts at the first call and not at `from`: a state set earlier stays in force and may not
    // be sent again before the draw. Only the recording of draws waits for `from`.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        const std::size_t blank = call.find(' ');
        const std::string name = call.substr(0, blank);
        if (name == "SetPointFill" || name == "SetSolidFill" || name == "SetWireframeFill") {
            // The three fill calls share one key, so the latest replaces the others.
            state["fill"] = name;
        } else if (name == "SetCull" || name == "SetZTest" || name == "SetZWrite" || name == "SetUseTextureAlpha" ||
                   name == "EnableFog") {
            state[name] = call.substr(blank + 1);
        } else if (name == "DrawImmediate" && i >= from) {
            std::string line;
            // The map is sorted by key, capitals before small letters, so the line has the same
            // order however the calls came, with "fill" last.
            for (const auto& [key, value] : state) {
                line += key + "=" + value + " ";
            }
            drawn.push_back(line);
        }
    }
    return drawn;
}
}  // namespace

// Whatever drew last leaves culling, depth, fog, fill and texture alpha of its
// own: the text sets the state it needs and gives the old one back.
TEST_F(CommsDisplayTest, TheTextDrawsInItsOwnStateWhateverDrewBefore)
{
    Begun().Say(0, "name_dunn", "long", true);
    Tick();
    Comms().RenderText(100, 50, 220, 150);
    Tick(12);
    typedef KcGraphicsEngine E;
    E& engine = E::Instance();
    // Chosen to clash with what the text needs: culling on, another blend and depth test, no
    // texture alpha, then fog and wireframe as well.
    engine.SetPolygonState(E::sPolygonState(E::C_Clockwise, E::B_OnePlusOne, E::ZT_Greater, true, false,
                                            E::sTexture(nullptr, E::TA_Tile, E::TA_Tile, E::TF_None)));
    engine.EnableFog(true);
    engine.SetRenderFillStyle(E::RF_Wireframe);
    // A drawing of the last drawer's sends its state to the device.
    engine.Begin(E::PT_TriangleList);
    for (int i = 0; i < 3; ++i) {
        engine.AddVertex(static_cast<float>(i), 0, 1);
    }
    engine.End();
    // Taken after the triangle, so that its own draw is not among the states checked.
    const std::size_t from = m_device->Calls().size();
    Comms().RenderText(100, 50, 220, 150);
    const std::vector<std::string> states = DrawStates(m_device->Calls(), from);
    ASSERT_FALSE(states.empty());
    for (const std::string& state : states) {
        EXPECT_EQ(state, "EnableFog=0 SetCull=0 SetUseTextureAlpha=1 SetZTest=0 SetZWrite=0 fill=SetSolidFill ");
    }
    for (const auto& primitive : m_device->Primitives()) {
        EXPECT_FALSE(primitive.m_fog);
    }
    EXPECT_EQ(engine.PolygonState().m_cull, E::C_Clockwise) << "the old state is given back";
    EXPECT_EQ(engine.PolygonState().m_blend, E::B_OnePlusOne);
    EXPECT_EQ(engine.PolygonState().m_z_test, E::ZT_Greater);
    EXPECT_FALSE(engine.PolygonState().m_use_texture_alpha);
    EXPECT_TRUE(engine.FogEnabled());
    EXPECT_EQ(engine.RenderFillStyle(), E::RF_Wireframe);
    // The engine is shared, so the clashing state is cleared for whatever runs next.
    engine.SetPolygonState(E::sPolygonState());
    engine.EnableFog(false);
    engine.SetRenderFillStyle(E::RF_Solid);
}

// In mode 0 the pointer selects the response under it, and a click says it.
TEST_F(CommsDisplayTest, TheMouseSelectsAndSaysInThePopUpMode)
{
    const unsigned M = KiInputDevice::device_mouse;
    const unsigned mouse_abs_x = 3, mouse_abs_y = 4, mouse_button1 = 5;
    KcScriptedInputDevice* input = KcScriptedInputDevice::Create();
    ASSERT_NE(input, nullptr);
    m_folder.Write("configs/pointer.ini",
                   "[PointerX]\r\nMouse , MouseAbsXAxis\r\n[PointerY]\r\nMouse , MouseAbsYAxis\r\n"
                   "[PointerZ]\r\nMouse , MouseZAxis\r\n[PointerButton1]\r\nMouse , MouseButton1\r\n"
                   "[PointerButton2]\r\nMouse , MouseButton2\r\n[PointerButton3]\r\nMouse , MouseButton3\r\n");
    ASSERT_TRUE(KcInputMapper::Instance().LoadScheme("configs/pointer.ini"));
    ASSERT_TRUE(KcMouse::Create()->Pointer().IsRegistered());
    // The frame is not read here. Taking it as an argument makes the caller script it before the
    // body runs, so the device's update finds it. The order then follows the input's path: device,
    // mapper, comms.
    const auto step = [&](KcScriptedInputDevice& frame) {
        (void)frame;
        KiInputDevice::Instance()->Update();
        KcInputMapper::Instance().Update();
        Tick();
    };

    qcConversation& conversation = Answering("question", KcRect<int>(200, 0, 400, 100));
    ASSERT_TRUE(Comms().IsResponding());
    // Drawn once more because the responses were not yet offered when Answering drew; only now do
    // they get the rectangles read below.
    Comms().RenderText(200, 0, 400, 100);
    const KcRect<int> second = Comms().Responses()[1].m_rect;
    step(input->Frame().Set(M, mouse_abs_x, second.left + 1).Set(M, mouse_abs_y, second.top + 1));
    EXPECT_EQ(Comms().SelectedResponse(), 1);
    step(input->Frame().Set(M, mouse_abs_x, 5).Set(M, mouse_abs_y, 5));
    EXPECT_EQ(Comms().SelectedResponse(), -1) << "over no response";
    // The right and bottom edges still belong to the response, unlike in a half-open rectangle.
    step(input->Frame().Set(M, mouse_abs_x, second.right).Set(M, mouse_abs_y, second.bottom));
    EXPECT_EQ(Comms().SelectedResponse(), 1) << "bounds included";
    step(input->Frame().Set(M, mouse_button1, 1));
    EXPECT_TRUE(Comms().IsResponding()) << "a press says nothing";
    // The release says the response, not the press. The pointer hasn't moved since the last
    // position, so it is still the second one.
    step(input->Frame().Set(M, mouse_button1, 0));
    EXPECT_FALSE(Comms().IsResponding());
    // This is the id given to AddResponse, not the index 1 that was selected.
    EXPECT_EQ(conversation.Response(), 2u);

    KcMouse::Destroy();
    KiInputDevice::Destroy();
    // An empty scheme takes this test's bindings out of the shared mapper.
    KcInputMapper::Instance().ApplyScheme(KcINIFile());
}

// Each mode registers its four commands for the press, and only those.
TEST_F(CommsDisplayTest, EachModeRegistersItsFourCommands)
{
    // The row is the display mode. Only the skip command is in both rows, which is why the check
    // below expects it in either mode.
    const char* const modes[2][4] = {
        {"GUI.ControlFocusDown", "GUI.ControlFocusUp", "GUI.ControlFocusSelect", "qcComms.SkipPhrase"},
        {"qcComms.NextResponse", "qcComms.PrevResponse", "qcComms.SayResponse", "qcComms.SkipPhrase"}};
    std::string scheme;
    const char* keys[] = {"Down", "Up", "Return", "Space", "N", "P", "Y", "Space"};
    for (int i = 0; i < 8; ++i) {
        // i / 4 picks the mode and i % 4 the command, so i = 5 binds P to qcComms.PrevResponse.
        // Both modes' commands are bound at once; a command missing from the mapper is then due to
        // the mode and not to the scheme.
        scheme += std::string("[") + modes[i / 4][i % 4] + "]\r\nKeyboard , " + keys[i] + "\r\n";
    }
    m_folder.Write("configs/comms.ini", scheme);
    ASSERT_TRUE(KcInputMapper::Instance().LoadScheme("configs/comms.ini"));
    // Goes both ways between the modes, so that entering one must also drop the commands of the
    // other.
    for (int mode : {1, 0, 1}) {
        Comms().SetDisplayMode(mode);
        EXPECT_EQ(Comms().DisplayMode(), mode);
        for (int m = 0; m < 2; ++m) {
            for (const char* command : modes[m]) {
                const bool expected = m == mode || std::string(command) == "qcComms.SkipPhrase";
                EXPECT_EQ(KcInputMapper::Instance().IsRegistered(Comms().ID(), command), expected)
                    << mode << " " << command;
            }
        }
    }
    // The loop ended in mode 1, so these are the rectangles and colour of flight.
    EXPECT_EQ(Comms().PortraitRect(), KcRect<int>(20, 20, 120, 120));
    EXPECT_EQ(Comms().TextArea(), KcRect<int>(140, 40, 660, 160));
    EXPECT_FLOAT_EQ(Comms().TextColour().g, 1.0f);
    KcInputMapper::Instance().ApplyScheme(KcINIFile());
}

// Heads load per mode, again after being destroyed; speaker 0 has neither
// portrait nor backdrop.
TEST_F(CommsDisplayTest, HeadsLoadAgainAndSpeakerZeroShowsNoPortrait)
{
    // The second round shows that heads and backdrops can be loaded again after DestroyHeads.
    for (int round = 0; round < 2; ++round) {
        Comms().CreateHeads(0);
        EXPECT_EQ(Comms().HeadMode(), 0);
        EXPECT_EQ(Comms().Head(0), nullptr);
        for (int speaker = 1; speaker < qcComms::speaker_count; ++speaker) {
            EXPECT_NE(Comms().Head(speaker), nullptr) << round << " " << speaker;
        }
        EXPECT_NE(Comms().BackdropImage(qcComms::B_HarrowBase), nullptr);
        EXPECT_EQ(Comms().BackdropImage(qcComms::B_Ship), nullptr) << "mode 0 shows no ship";
        Comms().DestroyHeads();
        EXPECT_EQ(Comms().HeadMode(), qcComms::DM_None);
        EXPECT_EQ(Comms().Head(1), nullptr);
        EXPECT_EQ(Comms().BackdropImage(qcComms::B_HarrowBase), nullptr);
    }
    // The loop left no heads loaded, and a portrait needs one.
    Comms().CreateHeads(0);
    qcConversation& conversation = Begun();
    conversation.Say(0, "name_harrow", "letters", true);
    EXPECT_TRUE(Comms().IsPortraitAvailable());
    EXPECT_EQ(Comms().Portrait(), Comms().Head(qcComms::S_Harrow));
    EXPECT_EQ(Comms().Backdrop(), qcComms::B_HarrowBase);
    Press(qcComms::CMD_SkipPhrase);
    // Two skips finish the phrase, so that the next speaker becomes the current one.
    Press(qcComms::CMD_SkipPhrase);
    conversation.Say(0, "name_nobody", "letters", true);
    // A name key that belongs to no known speaker falls back to S_Other, with no head and no
    // backdrop to draw.
    EXPECT_EQ(Comms().SpeakerIndex(), qcComms::S_Other);
    EXPECT_FALSE(Comms().IsPortraitAvailable());
    EXPECT_EQ(Comms().Backdrop(), qcComms::B_None);
    Tick();
    EXPECT_TRUE(Drawn([] { Comms().RenderPortrait(0, 0, 100, 100); }).empty());
}

// A speaker name longer than a line's buffer is cut at 1023 characters.
TEST_F(CommsDisplayTest, NothingIsWrittenPastALinesBuffer)
{
    const std::string name(1100, 'x');
    Begun().Say(0, name.c_str(), "letters", true);
    // The speaker's name itself is kept whole; only the typed line is cut.
    EXPECT_EQ(Comms().Speaker().Length(), 1100u);
    Press(qcComms::CMD_SkipPhrase);
    Tick(3);
    for (int i = 0; i < Comms().LineCount(); ++i) {
        EXPECT_LE(std::string(Comms().Line(i)).size(), 1023u) << i;
    }
    // The name is not wrapped like the words of a phrase: it fills the line to its limit, far past
    // the 33 columns of the 200 pixel area.
    EXPECT_EQ(std::string(Comms().Line(0)), std::string(1023, 'x'));
}

// The sample universe's schemes bind the four commands of flight.
TEST_F(CommsDisplayTest, TheUniverseSchemesBindTheFlightCommands)
{
    for (const char* scheme : {"default.ini", "developer.ini"}) {
        const std::string path = std::string(TARN_UNIVERSE_CONTENT) + "/configs/" + scheme;
        ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(path.c_str())) << scheme;
        // Passing through the pop-up mode makes the switch to flight a real change for the second
        // scheme too, so the commands are registered against the scheme just loaded.
        Comms().SetDisplayMode(qcComms::DM_PopUp);
        Comms().SetDisplayMode(qcComms::DM_Flight);
        for (const char* command :
             {"qcComms.NextResponse", "qcComms.PrevResponse", "qcComms.SayResponse", "qcComms.SkipPhrase"}) {
            EXPECT_TRUE(KcInputMapper::Instance().IsRegistered(Comms().ID(), command)) << scheme << " " << command;
        }
    }
    KcInputMapper::Instance().ApplyScheme(KcINIFile());
}
