/*
 * Keeps the current phrase, its typed lines and the offered responses in one singleton, so that
 * typing, drawing and input work on the same fields. Drawing is not read-only: RenderText wraps
 * the text again when given a new rectangle and stores where each response was drawn. The display
 * mode decides font, rectangles and commands, the head mode which heads and backdrops are loaded;
 * they change separately, so both must be set before the full picture can show. Heads are owned
 * here, backdrop images are held by reference count, and the portrait only points at one of the
 * heads.
 */
#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Message.h"
#include "engine/utils/Object.h"
#include "engine/utils/Rect.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"
#include "game/core/Singleton.h"

class KcFont;
class KcSceneGraph;
class KiSceneNode;
class KiTextureImage;
class qcConversation;
class qiSim;

// How characters talk to the player: one phrase at a time, the speaker's
// name and the phrase typed out on a teleprinter while its speech plays,
// beside the speaker's talking head; after a question, responses the player
// picks from by keys, mouse or timeout. Phrases come from the current
// conversation, which comms owns. Display mode 0 is the base's pop-up comms
// screen, 1 flight.
class qcComms : public KcObject, public qcSingleton<qcComms>
{
    KM_DECLARE_CLASS(qcComms);

public:
    using qcSingleton::Create;

    // The values index m_heads and the speaker columns of the static tables. A new speaker needs
    // an entry in each table: a missing address would be a null pointer, which CreateHeads
    // dereferences.
    enum eSpeaker : int
    {
        S_Other = 0,
        S_Bryn = 1,
        S_Dunn = 2,
        S_Harrow = 3,
        S_Rusk = 4,
        S_Ysolde = 5,
        S_Odrik = 6,
        S_TavinMarrick = 7,
        S_YoungBryn = 8,
        speaker_count = 9
    };

    enum eDisplayMode : int
    {
        DM_PopUp = 0,
        DM_Flight = 1,
        // Head mode only: no heads loaded.
        DM_None = 2,
        // Has the same value as DM_None, which therefore has no row in the mode tables and must
        // not index them.
        display_mode_count = 2
    };

    // m_backdrop_table holds these values as plain numbers, so renumbering them changes which
    // picture each speaker gets.
    enum eBackdrop : int
    {
        // Also what SetBackdrop falls back to for a number out of range. CreateHeads loads nothing
        // into this slot, so the head is drawn with no picture behind it.
        B_None = 0,
        B_TurretFighter = 1,
        B_Ship = 2,
        B_BrynBase = 3,
        B_BrackensBase = 4,
        B_HarrowBase = 5,
        B_RuskBase = 6,
        backdrop_count = 7
    };

    // The four input commands of a display mode, by number.
    enum eCommand : unsigned
    {
        // The order must match m_commands in mode_setups, because RegisterCommands registers each
        // name under its position there.
        CMD_NextResponse = 0,
        CMD_PrevResponse = 1,
        CMD_SayResponse = 2,
        CMD_SkipPhrase = 3,
        command_count = 4
    };

    struct sTextLine
    {
        // A key, not the text: RenderText looks it up in the localised text each time it draws the
        // response.
        KcString m_text_key;
        KcString m_phrase_key;
        int m_id = 0;
        // Where the response was last drawn, for the mouse.
        KcRect<int> m_rect{0, 0, 0, 0};
    };

    // Upper limit of m_num_lines; a taller text area still shows no more than these rows.
    static constexpr int line_count = 4;
    // Counts the terminating zero, so a line holds at most 1023 characters.
    static constexpr int line_capacity = 1024;

    static const float m_default_character_delay;
    static const float m_phrase_end_delay;
    static float m_response_timeout;
    // Covers codes 0 to 127 only; an unsigned char can go up to 255 and must be checked before it
    // indexes this.
    static float m_char_delay[128];
    static const char* const m_speaker_name_keys[speaker_count];
    static const int m_backdrop_table[display_mode_count][speaker_count];
    static const char* const m_speaker_scene_urls[display_mode_count][speaker_count];
    static const char* const m_backdrop_urls[backdrop_count];

    qcComms();
    ~qcComms() override;
    // Not copyable: a second object would delete the same heads and release the same backdrop
    // references again.
    qcComms(const qcComms&) = delete;
    qcComms& operator=(const qcComms&) = delete;

    // Queries.
    qcConversation* CurrentConversation(unsigned owner = 0) const;
    // Tests the pointer, not m_in_conversation, so it can differ from IsConversationBegun.
    bool IsInConversation() const { return m_p_conversation != nullptr; }
    // Between exBeginConversation and exEndConversation.
    bool IsConversationBegun() const { return m_in_conversation; }
    bool IsPhraseInProgress() const { return m_running || m_starting; }
    bool IsResponding() const { return m_responding; }
    bool IsBusy() const { return m_responding || m_running || m_starting; }
    bool IsLockedDown() const { return m_locked_down; }
    bool Paused() const { return m_paused; }
    const KcString& Speaker() const { return m_speaker_name; }
    qiSim* SpeakerShip() const;
    // False while no heads are loaded, and also when the current speaker has no head.
    bool IsPortraitAvailable() const { return m_p_portrait != nullptr; }

    // Control.
    void SetPaused(bool paused) { m_paused = paused; }
    void SetLockedDown(bool locked_down);
    void Lock();
    void Abort(bool keep);
    void AbortEnd();
    void Shout(unsigned owner, unsigned speaker, const KcString& name_key, const KcString& phrase_key);
    // Null while an ordinary conversation is current.
    qcConversation* CreateConversation(unsigned owner, bool shouting);
    void OnConversationDelete();
    void Tick();
    void OnMessage(KcPtr<KmBase> message) override;

    // What conversations call.
    bool exBeginConversation();
    void exEndConversation();
    void exSay(unsigned speaker, const KcString& name_key, const KcString& phrase_key);
    void exAsk(unsigned speaker, const KcString& name_key, const KcString& phrase_key);
    void exClearResponses();
    void exAddResponse(const KcString& text_key, const KcString& phrase_key, int id);
    unsigned exResponse() const { return m_chosen_response; }
    // Speech of the phrase stops; the text goes on typing.
    void exEndPhraseAudio();

    // Display.
    void SetDisplayMode(int mode);
    int DisplayMode() const { return m_display_mode; }
    void CreateHeads(int mode);
    void DestroyHeads();
    int HeadMode() const { return m_head_mode; }
    void SetBackdrop(int backdrop);
    int Backdrop() const { return m_backdrop; }
    void RenderPortrait(int left, int top, int right, int bottom);
    void RenderText(int left, int top, int right, int bottom);
    void Render();

    // What tests and the panels read.
    const KcString& PhraseKey() const { return m_phrase_key; }
    const KcString& PhraseText() const { return m_phrase_text; }
    unsigned SpeakerID() const { return m_speaker_id; }
    int SpeakerIndex() const { return m_speaker; }
    const KcString& PlayerNameKey() const { return m_player_name_key; }
    const KcString& SpeechURL() const { return m_speech_url; }
    float Elapsed() const { return m_elapsed; }
    float Duration() const { return m_duration; }
    float TimePerUnit() const { return m_time_per_unit; }
    bool IsAsking() const { return m_asking; }
    bool IsRunning() const { return m_running; }
    bool IsStarting() const { return m_starting; }
    bool IsTeleprinterActive() const { return m_teleprinter_active; }
    const KcArray<sTextLine>& Responses() const { return m_responses; }
    int SelectedResponse() const { return m_selected_response; }
    float ResponseTimeLeft() const { return m_response_time_left; }
    // Returns a row of the ring, not a row of the screen: the newest is CurrentLine() and older
    // ones follow backwards, modulo LineCount(). The index is not checked.
    const char* Line(int line) const { return m_lines[line]; }
    int CurrentLine() const { return m_current_line; }
    int LineCount() const { return m_num_lines; }
    int ColumnCapacity() const { return m_column_capacity; }
    const KcRect<int>& PortraitRect() const { return m_portrait_rect; }
    const KcRect<int>& TextArea() const { return m_text_area; }
    // Null before a display mode is set, or when the loaded resource is not a KcFont.
    KcFont* Font() const { return m_p_font.Get(); }
    const KcColour& TextColour() const { return m_text_colour; }
    KiSceneNode* Head(int speaker) const { return m_heads[speaker]; }
    KiTextureImage* BackdropImage(int backdrop) const { return m_backdrop_images[backdrop]; }
    KiSceneNode* Portrait() const { return m_p_portrait; }

protected:
    using qcSingleton::SetInstance;

private:
    // Ends the current conversation (nothing when it is locked).
    void EndConversation();
    // Phrases.
    void StartPhrase(unsigned speaker, const KcString& name_key, const KcString& phrase_key);
    void SetupSpeaker(unsigned id, const KcString& name_key);
    void StopPhrase();
    void SkipPhrase();
    void TickStarting();
    void TickRunning();
    void TickResponse();
    void TickMouse();
    void OnSay();
    bool SpeakerLeftPlayersWorld() const;
    float SpeechTimePerUnit(bool& started) const;

    // Teleprinter.
    void Print(const KcString& prefix, const KcString& body);
    // Types what the time budget pays for, or the forced count of
    // characters when one is given.
    bool UpdateTeleprinter(unsigned forced_due = 0);
    void Newline();
    void PutChar(char c);
    int WordWidth(const KcString& text, unsigned from, unsigned& end) const;
    static float CharTime(unsigned char c);
    static float CharTime(const KcString& text, unsigned n);
    int CharWidth(unsigned char c) const;
    // Divides by m_line_height and m_min_glyph_width, so SetupFont has to measure a new font
    // first.
    void ResetTextArea(const KcRect<int>& area);

    // Display.
    void SetupFont(int mode);
    void RegisterCommands(int mode);
    void ReleaseBackdrops();

    // Flags.
    bool m_in_conversation = false;
    bool m_asking = false;
    bool m_responding = false;
    bool m_locked_down = false;
    bool m_paused = false;
    bool m_running = false;
    bool m_starting = false;
    bool m_skipping = false;

    qcConversation* m_p_conversation = nullptr;

    KcArray<sTextLine> m_responses;
    int m_next_response_id = 1;
    // Index into m_responses; RenderText marks this one with ">" and draws the others at half
    // alpha.
    int m_selected_response = 0;
    unsigned m_chosen_response = 0;
    float m_response_time_left = 0;

    KcString m_player_name_key;

    // The current phrase.
    KcString m_phrase_key;
    KcString m_phrase_text;
    KcString m_speaker_name_key;
    KcString m_speaker_name;
    unsigned m_speaker_id = 0;
    // Must stay within 0 to speaker_count - 1, since CreateHeads uses it unchecked to pick the
    // portrait.
    int m_speaker = S_Other;
    KcString m_speech_url;
    float m_elapsed = 0;
    float m_duration = 0;

    // The teleprinter.
    bool m_teleprinter_active = false;
    // Kept apart from the body so that RenderText can hand both to Print again when the text area
    // changes.
    KcString m_prefix;
    KcString m_body;
    // Prefix and body, which the position indexes.
    KcString m_text;
    // Counts the prefix too: with a prefix of 6 characters, position 10 means 4 characters of the
    // body are typed.
    unsigned m_position = 0;
    float m_time_budget = 0;
    float m_time_per_unit = 0;
    // A ring of zero-terminated rows, of which the first m_num_lines are in use. A row that starts
    // with a zero counts as empty when drawing.
    char m_lines[line_count][line_capacity] = {};
    // The newest row, drawn lowest. It must stay below m_num_lines.
    int m_current_line = 0;
    int m_column = 0;
    int m_line_width = 0;
    bool m_breaking_word = false;
    // Starts at 1, as the line height does, because both are divisors in ResetTextArea.
    int m_min_glyph_width = 1;
    int m_line_height = 1;
    int m_num_lines = 2;
    int m_column_capacity = 1;

    // Display.
    int m_display_mode = DM_None;
    // DM_None means nothing is loaded; DestroyHeads relies on that to return early.
    int m_head_mode = DM_None;
    // Owned: DestroyHeads deletes them. Entries may be null.
    KiSceneNode* m_heads[speaker_count] = {};
    // Each non-null entry holds one reference, given back by ReleaseBackdrops.
    KiTextureImage* m_backdrop_images[backdrop_count] = {};
    // Borrowed from m_heads, so it has to be cleared whenever the heads are deleted.
    KiSceneNode* m_p_portrait = nullptr;
    int m_backdrop = B_None;
    KcRect<int> m_portrait_rect{0, 0, 0, 0};
    KcRect<int> m_text_area{0, 0, 0, 0};
    KcPtr<KcFont> m_p_font;
    KcColour m_text_colour;
    // RenderPortrait uses it without a test, so it must be set before a portrait is drawn.
    KcSceneGraph* m_p_scene_graph = nullptr;
    int m_mouse_x = 0;
    int m_mouse_y = 0;
};

// With no initialiser this only declares the specialisation; the definition belongs in one source
// file. It must be visible before any use that would instantiate the general member.
template<>
qcComms* qcSingleton<qcComms>::m_p_instance;
