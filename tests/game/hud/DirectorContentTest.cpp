// The director's commands in the sample universe's input schemes, and the
// content it reads: its text table and the shake's force-feedback template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/app/InputMapper.h"
#include "engine/resources/INIFile.h"
#include "game/core/CoreTesting.h"
#include "game/hud/Director.h"
#include "game/systems/Crew.h"
#include "support/SimTesting.h"

namespace
{
// What the input mapper should hold for one command. The number is the one the director's input
// messages carry: Pan is 6 here, and an axis message numbered 6 moves the director's pan.
struct sRegistration
{
    unsigned m_number;
    unsigned m_mask;
};

// Names without their "qcDirector." prefix. The numbers run from 0 to 17 without 5, so a command's
// number is not its place in the list. The map also sorts by name, so the loops below do not visit
// the commands in number order.
const std::map<std::string, sRegistration> expected_commands = {
    {"InternalCamera", {0, 1}},
    {"TacticalCamera", {1, 1}},
    {"ExternalCamera", {2, 1}},
    {"DropCamera", {3, 1}},
    {"DevCycleAllCameras", {4, 1}},
    {"Pan", {6, 16}},
    {"Tilt", {7, 16}},
    {"Roll", {8, 16}},
    {"Zoom", {9, 16}},
    {"ZoomToFit", {10, 1}},
    {"MouseDeltaPan", {11, 32}},
    {"MouseDeltaTilt", {12, 32}},
    {"MouseDeltaZoom", {13, 32}},
    {"MouseRollModifier", {14, 3}},
    {"MouseZoomModifier", {15, 3}},
    {"AutoMode", {16, 1}},
    {"Skip", {17, 3}},
};

// Looks through the recipients of a command for the director's id. Null means either that the
// mapper does not know the command or that no live entry has that id. The pointer leads into the
// mapper's own list, so it should be read before the registrations change.
const KcInputMapper::sRecipient* RegistrationOf(unsigned director, const std::string& command)
{
    const KcInputMapper::sCommand* found = KcInputMapper::Instance().FindCommand(command.c_str());
    if (!found)
        return nullptr;
    for (const KcInputMapper::sRecipient& recipient : found->m_recipients)
        if (recipient.m_id == director && !recipient.m_removed)
            return &recipient;
    return nullptr;
}

std::filesystem::path Content(const std::string& path)
{
    return std::filesystem::path(TARN_UNIVERSE_CONTENT) / path;
}

class DirectorCommandsTest : public ::testing::Test
{
protected:
    // Runs even when a fatal assertion ends the test early. The director goes first, then an empty
    // scheme replaces the loaded one so that no bindings reach the next test.
    ~DirectorCommandsTest() override
    {
        qcDirector::Destroy();
        KcInputMapper::Instance().ApplyScheme(KcINIFile());
    }
};
}  // namespace

TEST_F(DirectorCommandsTest, TheSeventeenCommandsRegisterWithTheirNumbersAndMasks)
{
    ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(Content("configs/developer.ini").c_str()));
    // Only the id is kept, because it is still needed to search for leftovers once the director is
    // destroyed.
    const unsigned director = qcDirector::Create()->ID();
    ASSERT_EQ(expected_commands.size(), 17u);
    for (const auto& [name, registration] : expected_commands) {
        const KcInputMapper::sRecipient* found = RegistrationOf(director, "qcDirector." + name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->m_number, registration.m_number) << name;
        EXPECT_EQ(found->m_mask, registration.m_mask) << name;
    }
    qcDirector::Destroy();
    for (const auto& entry : expected_commands)
        EXPECT_EQ(RegistrationOf(director, "qcDirector." + entry.first), nullptr) << "unregistered when destroyed";
}

TEST_F(DirectorCommandsTest, TheDefaultSchemeBindsAllButTheDevelopersCommand)
{
    for (const char* scheme : {"default.ini", "developer.ini"}) {
        ASSERT_TRUE(KcInputMapper::Instance().LoadScheme(Content(std::string("configs/") + scheme).c_str()));
        for (const auto& entry : expected_commands) {
            // Asked without a director, so the answer rests on what the scheme file binds.
            const KcInputMapper::sCommand* command =
                KcInputMapper::Instance().FindCommand(("qcDirector." + entry.first).c_str());
            // One slot with a non-zero device is enough to count as bound. A command the mapper
            // does not know stays unbound, because the loop does not run for null.
            bool bound = false;
            for (unsigned i = 0; command && i < KcInputMapper::num_bindings; ++i)
                bound = bound || command->m_bindings[i].m_device != 0;
            // A search backwards from position 0 can match only at the start, so this tests for
            // the prefix. In the list above it picks out DevCycleAllCameras alone.
            const bool developer = entry.first.rfind("Dev", 0) == 0;
            // An equality, so it fails both for a player's command left unbound and for the
            // developer's command bound in default.ini.
            EXPECT_EQ(bound, !developer || std::string(scheme) == "developer.ini") << scheme << " " << entry.first;
        }
    }
}

TEST(DirectorContent, TheTextTableAndTheShakeTemplateAreThere)
{
    std::ifstream table(Content("resource/text/director.csv"));
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(table, line);) {
        // Splits at the first comma, so later commas stay in the text. In a line without one, npos
        // + 1 wraps to 0 and the whole line becomes both key and text.
        const std::size_t comma = line.find(',');
        texts[line.substr(0, comma)] = line.substr(comma + 1);
    }
    // A missing key yields an empty string and fails. One character is not enough either, since a
    // line ending in CR LF leaves a carriage return behind even when its text is empty.
    for (const char* key : {"cam_director_mode", "cam_unknown_focus", "cam_press_space"})
        EXPECT_GT(texts[key].size(), 1u) << key;

    std::ifstream shake(Content("resource/forcefeedback/shake.ini"));
    std::string lines;
    // Cuts each line at its carriage return, if it has one, so the searches below match with
    // either kind of line ending.
    for (std::string line; std::getline(shake, line);)
        lines += line.substr(0, line.find('\r')) + "\n";
    EXPECT_NE(lines.find("[Class]\nname=KcForceFeedback\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("url=ini:/forcefeedback/shake\n"), std::string::npos) << lines;
    EXPECT_EQ(qcDirector::m_feedback_url, KcString("ini:/forcefeedback/shake"));
}

// The cockpit view sits at the crew's place, forward and up in the hull.
TEST(DirectorContent, TheFightersCrewSitsForwardAndUpInItsHull)
{
    KcTemplateFolder templates;
    std::filesystem::copy(Content("resource"), templates.Folder().Path(), std::filesystem::copy_options::recursive);
    // Empties the cache before and after, so the fighter is built from the files just copied and
    // later tests do not get it from the cache.
    KiSim::DestroyCache();
    {
        // The inner block ends before the cache is cleared. The fighter is declared after the
        // session and is therefore destroyed before it.
        GameSession session;
        std::unique_ptr<qcShip> fighter(dynamic_cast<qcShip*>(KiSim::Create("ini:/sims/ships/player_fighter")));
        ASSERT_NE(fighter, nullptr);
        KiSim::tSubsimIterator crew = fighter->Subsim(qcCrew::StaticClassID());
        // The iterator has to be checked before Current() is used, as a hull without a crew would
        // leave it done at once.
        ASSERT_FALSE(crew.IsDone());
        EXPECT_EQ(crew.Current()->Position(), KcGenericVector<float>(0, 1.5f, 5));
    }
    KiSim::DestroyCache();
}
