// Ten thousand frames of random log lines, cautions, prompts and objectives
// through the message line and the three panels, with the panels opened,
// scrolled and closed by their keys.
#include "HUDTesting.h"

#include <limits>
#include <random>
#include <string>

#include "engine/script/ScriptGlobal.h"
#include "game/hud/HUDLog.h"
#include "game/hud/HUDMessage.h"
#include "game/hud/HUDObjectives.h"
#include "game/hud/HUDScore.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/ScoreTable.h"

namespace
{
typedef qcHUD H;
typedef qcHUDMessage M;

class HUDPanelSoakTest : public HUDTest
{
protected:
    // The elements must exist before the menu is built, since Panel looks them up in the HUD. With
    // the three neighbours set, random menu commands can reach the panels from the root as well as
    // through the panel keys.
    HUDPanelSoakTest()
    {
        qcObjectives::Create();
        RemakeHUD({"qcHUDMessage", "qcHUDLog", "qcHUDObjectives", "qcHUDScore"});
        qcHUDSubMenu* root = new qcHUDSubMenu("root");
        root->SetNeighbour(H::CMD_MenuUp, new qcHUDMenuPanel(Panel<qcHUDLog>()));
        root->SetNeighbour(H::CMD_MenuDown, new qcHUDMenuPanel(Panel<qcHUDScore>()));
        root->SetNeighbour(H::CMD_MenuLeft, new qcHUDMenuPanel(Panel<qcHUDObjectives>()));
        qcHUDTestAccess::SetRoots(HUD(), root, nullptr);
    }
    // Case 13 changes the message line's static delays and case 10 leaves a script global behind.
    // Both would carry over into later tests.
    ~HUDPanelSoakTest() override
    {
        qcObjectives::Destroy();
        KcScriptGlobal::Instance().Destroy("g_current_act");
        M::m_prompt_delay = 10;
        M::m_message_delay = 5;
        M::m_new_message_flash_frequency = 0.333f;
    }

    // T must be one of the classes given to RemakeHUD, because the element found is dereferenced
    // without a check.
    template<class T>
    static T& Panel()
    {
        return *static_cast<T*>(HUD().FindElement(T::StaticClassID()));
    }
};

TEST_F(HUDPanelSoakTest, TenThousandFramesOfRandomTextsAndPanelKeys)
{
    // The fixed seed gives the same sequence on each run, so the frame number printed by a failed
    // assertion can be reached again.
    std::mt19937 random(66);
    const auto draw = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
    // Fragments that can join into objective keys, such as "a1_" + "m03_" + "a", mixed with printf
    // specifiers, blanks, a long run without a space and an unprintable byte.
    const char* const pieces[] = {
        "a1_", "m03_", "a4_m", "_",  "%s", "%n", "%d%%", " ", "   ", "hud_menu_log", "xxxxxxxxxxxxxxxx",
        "a",   "\x7f", "0",    "-1", "+"};
    const auto text = [&]() {
        std::string t;
        // The count is drawn once, before the loop: up to 11 pieces, and none at all gives an
        // empty text.
        for (unsigned i = draw(12); i > 0; --i) {
            t += pieces[draw(sizeof(pieces) / sizeof(pieces[0]))];
        }
        return t;
    };
    // Besides the ordinary delay these are zero, negative, huge and not a number, which compares
    // false with everything, so a timer tested one way round may never end.
    const float delays[] = {10.0f, 0.0f, 0.07f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    const unsigned panel_keys[] = {H::CMD_Log, H::CMD_Objectives, H::CMD_Statistics};
    // The message line is the one element here that is an overlay rather than a panel, so the
    // first overlay is it.
    M& message = static_cast<M&>(**HUD().Overlays().begin());
    qcLog& log = *qcLog::Instance();
    qiHUDList* const lists[] = {&Panel<qcHUDLog>(), &Panel<qcHUDObjectives>(), &Panel<qcHUDScore>()};

    unsigned open_frames[3] = {};
    for (unsigned frame = 0; frame < 10000; ++frame) {
        // Panels are closed about as often as they are opened.
        switch (draw(16)) {
        case 0:
        case 1:
        case 2: log.LogEvent(static_cast<qcLog::eEvent>(draw(qcLog::event_count)), KcString(text().c_str())); break;
        // The cast turns large draws into negative numbers, so the event's value covers both
        // signs.
        case 3: log.LogEvent(static_cast<qcLog::eEvent>(draw(qcLog::event_count)), static_cast<int>(random())); break;
        case 4: message.SetPrompt(text().c_str(), text().c_str(), draw(2) == 0); break;
        case 5:
            HUD().OnMessage(KcPtr<KmBase>(new KmInputButton(panel_keys[draw(3)], KcInputMapper::event_pressed)));
            break;
        case 6:
        case 7:
        case 8: HUD().MenuInput(draw(6)); break;
        case 9: qcObjectives::Instance()->Add(text().c_str()); break;
        case 10:
            KcScriptGlobal::Instance().Destroy("g_current_act");
            // Acts run from -2 to 6, so some have no title.
            KcScriptGlobal::Instance().Create("g_current_act", KtQuillValue::FromInt(static_cast<int>(draw(9)) - 2),
                                              KcScriptGlobal::global_int, KcScriptGlobal::access_writable);
            break;
        case 11: {
            qcScoreTable::cStats& stats = qcScoreTable::Instance()->CurrentStatistics(0);
            stats.m_kills[draw(qcScoreTable::counted_type_count)] += draw(3);
            // Shots fired and hit are drawn independently, so hits may well exceed the shots
            // fired.
            stats.m_shots_fired = random() * random();
            stats.m_shots_hit = random() * random() * 100;
            break;
        }
        case 12: m_ship->SetHitPoints(static_cast<float>(draw(101))); break;
        case 13:
            // One frame in 128 on average, so a set of delays stays long enough to act on several
            // messages.
            if (draw(8) == 0) {
                M::m_prompt_delay = delays[draw(6)];
                M::m_message_delay = delays[draw(6)];
                M::m_new_message_flash_frequency = delays[draw(6)];
            }
            break;
        case 14: HUD().MenuInput(H::CMD_MenuCancel); break;
        default:
            if (draw(4) == 0) {
                HUD().ChangeToScoreSheet();
            }
            break;
        }
        // Drops the frame before, or the recording would grow through all ten thousand frames.
        m_device->Forget();
        Frame();
        log.Tick();
        for (unsigned i = 0; i < 3; ++i) {
            // An empty list has no entry to select, so its selection is not checked.
            ASSERT_TRUE(lists[i]->Count() == 0 || lists[i]->Selection() < lists[i]->Count()) << frame;
            open_frames[i] += HUD().OpenPanel() == lists[i] ? 1 : 0;
        }
        const unsigned sheet_rows = lists[2]->Count();
        // Twelve rows without kills. The first type killed adds a blank row and its own, making
        // 14, so 13 cannot occur; 19 types give at most 32.
        ASSERT_TRUE(sheet_rows == 12 || (sheet_rows >= 14 && sheet_rows <= 12 + 1 + 19)) << frame << " " << sheet_rows;
        ASSERT_LT(message.NextMessage(), M::message_count);
    }
    for (unsigned i = 0; i < 3; ++i) {
        // Guards the test itself: the checks above would mean little if a panel had hardly ever
        // been open.
        EXPECT_GT(open_frames[i], 100u) << "every panel is drawn a while " << i;
    }
}
}  // namespace
