#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "game/core/CoreTesting.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/player/Comms.h"
#include "game/player/Conversation.h"
#include "support/TempFolder.h"
#include "support/TestFontFile.h"

// Comms in a folder of its own: the names table, a table of phrases and
// responses, and the comms font fixed-width (6 pixels a glyph, 20 a line);
// game time in steps of 0.05 s unless a test asks for others.
class CommsTest : public ::testing::Test
{
protected:
    static constexpr const char* phrases_table = "csv:/text/comms_phrases";
    static constexpr int glyph_width = 6;
    static constexpr int line_height = 20;

    explicit CommsTest(unsigned step_milliseconds = 50) : m_clock(step_milliseconds)
    {
        m_folder.Enter();
        m_folder.Write("text/names.csv", "name_bryn,Bryn\r\nname_dunn,Dunn\r\nname_young_bryn,Young Bryn\r\n"
                                         "name_harrow,Harrow\r\nhud_unknown_speaker,Unknown\r\n");
        m_folder.Write(
            "text/comms_phrases.csv",
            "letters,abcdefghij\r\n"
            "stopped,abcd.fghij\r\n"
            "high,abcdefghi\xe9\r\n"
            "question,Who goes there\r\n"
            "answer_yes,Yes\r\n"
            "answer_no,No\r\n"
            "yes,Friend\r\n"
            "no,Foe\r\n"
            "later,Later\r\n"
            "long,Hello wonderful world of comms\r\n"
            "longword,abcdefghijklmn\r\n"
            "glyphless,\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\r\n");
        m_folder.MakeFolder("fonts");
        KWriteTestFontFile(m_folder.Path("fonts/square721 bdex bt_8pt.frf"), "font:/fonts/square721 bdex bt_8pt", 16,
                           false);
        KcResourceManager::Instance().Initialise();
        KcLocalisedText::Instance().Add(phrases_table);
        qcPopUpCommsScreen::ResetCounts();
        qcComms::Create();
        // Fills the frame history, which the frame time is the average of.
        for (int i = 0; i < 8; ++i) {
            m_clock.Advance();
        }
    }
    ~CommsTest() override
    {
        qcComms::Destroy();
        KcLocalisedText::Instance().Remove(phrases_table);
        // Entries kept emptied would answer the next test's requests with null.
        KcResourceManager::Instance().PurgeUnreferencedResources();
        KcResourceManager::Instance().Terminate();
    }
    CommsTest(const CommsTest&) = delete;
    CommsTest& operator=(const CommsTest&) = delete;

    static qcComms& Comms() { return *qcComms::Instance(); }
    // A begun ordinary conversation.
    static qcConversation& Begun(unsigned owner = 0)
    {
        qcConversation* conversation = Comms().CreateConversation(owner, false);
        EXPECT_TRUE(conversation && conversation->Begin());
        return *conversation;
    }
    // Comms ticks once a step of game time.
    void Tick(int steps = 1)
    {
        for (int i = 0; i < steps; ++i) {
            m_clock.Advance();
            Comms().Tick();
        }
    }
    // Ticks until the current phrase stops or another one starts; the
    // seconds it ran, or -1 after 100 s.
    float RunPhrase()
    {
        const KcString key = Comms().PhraseKey();
        float seconds = 0;
        for (int i = 0; i < 2000 && Comms().IsPhraseInProgress() && Comms().PhraseKey() == key; ++i) {
            Tick();
            seconds += GameClock::Step();
        }
        return Comms().IsPhraseInProgress() && Comms().PhraseKey() == key ? -1.0f : seconds;
    }
    static void Press(unsigned command)
    {
        Comms().OnMessage(KcPtr<KmBase>(new KmInputButton(command, KcInputMapper::event_pressed)));
    }
    // What the teleprinter holds, lines joined by '|'.
    static std::string Typed()
    {
        std::string typed;
        for (int i = 0; i < Comms().LineCount(); ++i) {
            typed += (i ? "|" : "") + std::string(Comms().Line(i));
        }
        return typed;
    }

    KcTempFolder m_folder;
    GameClock m_clock;
};
