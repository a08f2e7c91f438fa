/*
 * Plays spoken phrases with their text and lets the player answer, within at most one current
 * conversation. A phrase accepted by exSay or exAsk waits in m_starting for its stream, runs on a
 * clock in m_running and ends in StopPhrase, which turns an asked phrase into m_responding until
 * OnSay takes an answer. Tick drives these steps and ticks the conversation only if nothing was
 * busy. exSay and exAsk need exBeginConversation first, and are dropped, not queued, while another
 * phrase is under way.
 */
#include "game/player/Comms.h"

#include <cmath>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/app/SoundDevice.h"
#include "engine/app/SoundStreamManager.h"
#include "engine/gui/Font.h"
#include "engine/gui/Mouse.h"
#include "engine/render/SceneGraph.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "game/core/Ship.h"
#include "game/frontend/PopUpCommsScreen.h"
#include "game/player/Conversation.h"
#include "game/player/Log.h"
#include "game/player/Objectives.h"
#include "game/player/PlayerPilot.h"

template<>
qcComms* qcSingleton<qcComms>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcComms, KcObject);

const float qcComms::m_default_character_delay = 0.05f;
const float qcComms::m_phrase_end_delay = 0.5f;
float qcComms::m_response_timeout = 30.0f;
float qcComms::m_char_delay[128] = {};

// The index is the speaker number, which also picks the head and the backdrop, so the order must
// match those tables. SetupSpeaker searches from 1 and never matches the empty first entry.
const char* const qcComms::m_speaker_name_keys[speaker_count] = {
    "",           "name_bryn",          "name_dunn",      "name_harrow", "name_rusk", "name_ysolde",
    "name_odrik", "name_tavin_marrick", "name_young_bryn"};

namespace
{
const char* const names_table = "csv:/text/names";
const char* const speech_folder = "sound:/audio/speech/";
const char* const unknown_speaker_key = "hud_unknown_speaker";
// Speech streams in this slot of the stream manager.
const int speech_slot = 3;

// The request as the stream manager and the sound name it.
KcString Normalised(const KcString& request)
{
    KcString normalised;
    return KcResourceManager::NormaliseRequest(request, normalised) ? normalised : KcString();
}

// The player's own lines are Bryn's, young Bryn's in the first act.
KcString CurrentPlayerNameKey()
{
    // Without a known current act the name is name_bryn.
    int act = -1;
    return qcObjectives::CurrentAct(act) && act == 0 ? "name_young_bryn" : "name_bryn";
}
}  // namespace

qcComms::qcComms()
{
    for (float& delay : m_char_delay) {
        delay = 0;
    }
    // These are weights, not seconds: TickStarting works out how long one unit lasts for each
    // phrase. The table is static and shared, and characters not listed here hold 0.
    m_char_delay[static_cast<unsigned char>(' ')] = 0.5f;
    m_char_delay[static_cast<unsigned char>('!')] = 2.0f;
    m_char_delay[static_cast<unsigned char>(',')] = 1.0f;
    m_char_delay[static_cast<unsigned char>('.')] = 2.0f;
    m_char_delay[static_cast<unsigned char>(':')] = 2.0f;
    m_char_delay[static_cast<unsigned char>(';')] = 1.0f;
    m_char_delay[static_cast<unsigned char>('?')] = 2.0f;
    m_selected_response = 0;
    m_p_scene_graph = new KcSceneGraph;
    SetDisplayMode(DM_PopUp);
    KcLocalisedText::Instance().Add(names_table);
}

qcComms::~qcComms()
{
    KcLocalisedText::Instance().Remove(names_table);
    qcConversation* conversation = m_p_conversation;
    // Cleared before the delete, so that code run by the conversation's destructor finds no
    // current conversation.
    m_p_conversation = nullptr;
    delete conversation;
    DestroyHeads();
    ReleaseBackdrops();
    delete m_p_scene_graph;
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

qcConversation* qcComms::CurrentConversation(unsigned) const
{
    return m_p_conversation;
}

qiSim* qcComms::SpeakerShip() const
{
    // Looked up afresh on each call, so a speaker that has since been destroyed gives null and not
    // a stale pointer.
    return m_speaker_id ? dynamic_cast<qiSim*>(KcRegistry::Instance().FindInstance(m_speaker_id)) : nullptr;
}

// ---- Conversations ----

qcConversation* qcComms::CreateConversation(unsigned owner, bool shouting)
{
    // A shout gives way to any newcomer, but a proper conversation is never displaced. The pointer
    // is tested again after End, and if a conversation is still current the caller gets null.
    if (m_p_conversation && m_p_conversation->IsShoutingConversation()) {
        m_p_conversation->End();
    }
    if (m_p_conversation) {
        return nullptr;
    }
    m_p_conversation = new qcConversation;
    m_p_conversation->SetTaskID(owner);
    m_p_conversation->SetShouting(shouting);
    return m_p_conversation;
}

void qcComms::Shout(unsigned owner, unsigned speaker, const KcString& name_key, const KcString& phrase_key)
{
    if (m_locked_down) {
        return;
    }
    // The first shout opens a conversation of its own and later ones join it; during a proper
    // conversation a shout is dropped.
    if (!m_p_conversation) {
        if (qcConversation* shout = CreateConversation(owner, true)) {
            shout->Begin();
        }
    } else if (!m_p_conversation->IsShoutingConversation()) {
        return;
    }
    if (m_p_conversation) {
        m_p_conversation->Say(speaker, name_key, phrase_key, true);
    }
    // A shout expects no answer, so the end of its phrase must not start a wait for a response.
    m_asking = false;
}

bool qcComms::exBeginConversation()
{
    if (m_locked_down || m_in_conversation) {
        return false;
    }
    m_in_conversation = true;
    StopPhrase();
    if (m_display_mode == DM_PopUp) {
        qcPopUpCommsScreen::Open();
    }
    return true;
}

void qcComms::exEndConversation()
{
    if (!m_in_conversation) {
        return;
    }
    // Must come before m_responding is cleared: stopping an asked phrase sets that flag, and the
    // closed conversation would otherwise wait for an answer.
    StopPhrase();
    m_in_conversation = false;
    m_responding = false;
    m_chosen_response = 0;
    if (m_display_mode == DM_PopUp) {
        qcPopUpCommsScreen::Close();
    }
}

// The conversation is gone when this returns, so a caller must not touch it afterwards.
void qcComms::OnConversationDelete()
{
    qcConversation* conversation = m_p_conversation;
    m_p_conversation = nullptr;
    delete conversation;
}

void qcComms::EndConversation()
{
    if (m_p_conversation) {
        m_p_conversation->End();
    }
}

// Clears what is going on but sets no flag, so new conversations can begin straight after.
// SetLockedDown is the one that lasts.
void qcComms::Lock()
{
    EndConversation();
    StopPhrase();
    Print(KcString(), KcString());
    m_responses.Clear(false);
}

void qcComms::SetLockedDown(bool locked_down)
{
    // Ends what is open before the flag goes up. From then on shouts, new conversations, phrases
    // and responses are refused, though CreateConversation itself does not look at the flag.
    if (locked_down) {
        if (m_in_conversation) {
            EndConversation();
        }
        StopPhrase();
    }
    m_locked_down = locked_down;
}

// The kept conversation is locked, so that it stays current and blocks every
// new one until AbortEnd.
void qcComms::Abort(bool keep)
{
    EndConversation();
    if (keep) {
        if (qcConversation* blocker = CreateConversation(0, false)) {
            blocker->Lock();
        }
    }
}

void qcComms::AbortEnd()
{
    // Acts on whatever conversation is current, not just on one that Abort kept.
    if (m_p_conversation) {
        m_p_conversation->Unlock();
        m_p_conversation->End();
    }
}

// ---- Phrases ----

void qcComms::exSay(unsigned speaker, const KcString& name_key, const KcString& phrase_key)
{
    if (m_locked_down || !m_in_conversation || m_responding || m_running || m_starting) {
        return;
    }
    StartPhrase(speaker, name_key, phrase_key);
    m_asking = false;
}

void qcComms::exAsk(unsigned speaker, const KcString& name_key, const KcString& phrase_key)
{
    // With no responses to choose from, a question is spoken as a plain phrase, so the player is
    // not left with an empty choice. Responses must therefore be added before the question is
    // asked.
    if (m_responses.Count() == 0) {
        exSay(speaker, name_key, phrase_key);
        return;
    }
    if (m_locked_down || !m_in_conversation || m_responding || m_running || m_starting) {
        return;
    }
    StartPhrase(speaker, name_key, phrase_key);
    m_asking = true;
}

void qcComms::StartPhrase(unsigned speaker, const KcString& name_key, const KcString& phrase_key)
{
    SetupSpeaker(speaker, name_key);
    m_phrase_key = phrase_key;
    m_phrase_text = KcLocalisedText::Instance().Field(phrase_key, 0);
    if (!m_phrase_text.IsEmpty()) {
        Print(m_speaker_name + ": ", m_phrase_text);
    } else {
        // A key with no text blanks the display and drops the speaker, but the phrase still starts
        // and runs its course.
        Print(" ", " ");
        SetupSpeaker(0, KcString());
    }
    if (qcLog* log = qcLog::Instance()) {
        log->LogComms(m_prefix + m_body);
    }
    // Emptied first, so that a phrase without speech is not timed by the stream of the one before.
    // A key with a '+' in it gets no speech and is timed by its characters.
    m_speech_url.MakeEmpty();
    if (phrase_key.Find('+') < 0) {
        const KcString url = KcString(speech_folder) + phrase_key;
        if (KcSoundStreamManager* streams = KcSoundStreamManager::Instance()) {
            streams->Play(speech_slot, url, false, false);
            m_speech_url = url;
        }
    }
    m_starting = true;
}

void qcComms::SetupSpeaker(unsigned id, const KcString& name_key)
{
    // The given key wins, then the name of the object with this id, then the unknown speaker. An
    // id that finds no object also ends up as unknown.
    KcString key = name_key;
    if (key.IsEmpty() && id) {
        if (const KcObject* object = KcRegistry::Instance().FindInstance(id)) {
            key = object->Name();
        }
    }
    if (key.IsEmpty()) {
        key = unknown_speaker_key;
    }
    m_speaker_name_key = key;
    m_speaker_name = KcLocalisedText::Instance().Field(key, 0);
    m_speaker_id = id;
    m_speaker = S_Other;
    for (int i = 1; i < speaker_count; ++i) {
        if (key == m_speaker_name_keys[i]) {
            m_speaker = i;
            break;
        }
    }
    m_p_portrait = m_heads[m_speaker];
    // Only these two modes are used as a row of the backdrop table; any other shows no backdrop.
    m_backdrop = m_display_mode == DM_PopUp || m_display_mode == DM_Flight ? m_backdrop_table[m_display_mode][m_speaker]
                                                                           : B_None;
}

void qcComms::StopPhrase()
{
    m_skipping = false;
    m_starting = false;
    if (m_running) {
        m_running = false;
        if (KcSoundStreamManager* streams = KcSoundStreamManager::Instance()) {
            streams->Stop(speech_slot, false);
        }
    }
    m_speaker_name.MakeEmpty();
    m_speaker_id = 0;
    m_speaker_name_key.MakeEmpty();
    m_speaker = S_Other;
    // An asked phrase hands over to the player here: the first response is selected and the time
    // to answer starts at its full length.
    if (m_asking) {
        m_responding = true;
        SetupSpeaker(0, KcString());
        m_selected_response = 0;
        m_response_time_left = m_response_timeout;
    }
    // Told last, when m_running and m_starting are already off, so that a new phrase begun from
    // this call is not refused on account of the old one.
    if (m_p_conversation) {
        m_p_conversation->OnPhraseStopped();
    }
}

void qcComms::SkipPhrase()
{
    if (!(m_running || m_starting) || m_responding) {
        return;
    }
    // The first skip only marks the phrase; a second one while it is still going stops it.
    if (!m_skipping) {
        m_skipping = true;
    } else {
        StopPhrase();
    }
}

void qcComms::exEndPhraseAudio()
{
    KcSoundStreamManager* streams = KcSoundStreamManager::Instance();
    // The slot is stopped only while it plays this phrase's stream. The phrase itself goes on by
    // its clock.
    if (streams && !m_speech_url.IsEmpty() && streams->IsPlaying(speech_slot, m_speech_url)) {
        streams->Stop(speech_slot, false);
    }
}

// The seconds a weight unit of the speech takes, once the slot plays it. A
// stream that could not be opened or cannot tell its length (a damaged
// header) leaves the phrase timed by its characters.
float qcComms::SpeechTimePerUnit(bool& started) const
{
    started = true;
    KcSoundStreamManager* streams = KcSoundStreamManager::Instance();
    if (m_speech_url.IsEmpty() || !streams || !streams->IsPlaying(speech_slot, m_speech_url)) {
        return m_default_character_delay;
    }
    // Still loading, so its length is not known yet: TickStarting leaves the phrase waiting and
    // asks again next tick.
    if (streams->IsPending(speech_slot, m_speech_url)) {
        started = false;
        return 0;
    }
    KiSound* sound = streams->Sound(speech_slot);
    // The slot must hold this phrase's own sound, or another sound's length would set the pace.
    // The sound bears the normalised name, so the request is normalised before comparing.
    if (!sound || !(sound->Name() == Normalised(m_speech_url))) {
        return m_default_character_delay;
    }
    const float length = sound->Duration();
    if (!std::isfinite(length) || length <= 0 || m_body.Length() == 0) {
        return m_default_character_delay;
    }
    // A 6 second speech over 40 characters gives 0.15 seconds each. The test above keeps an empty
    // body from dividing by zero.
    return length / static_cast<float>(m_body.Length());
}

void qcComms::TickStarting()
{
    bool started = false;
    const float per_unit = SpeechTimePerUnit(started);
    if (!started) {
        return;
    }
    m_starting = false;
    const float weights = CharTime(m_body, 0);
    const float n = static_cast<float>(m_body.Length());
    // Spreads the speech over the weights instead of the characters, so that the text keeps pace
    // with pauses. With 0.15 seconds for each of 40 characters and weights of 50, a unit lasts
    // 0.12 seconds, and 50 of them make the 6 seconds again.
    m_time_per_unit = weights > 0 ? per_unit * n / weights : per_unit;
    m_elapsed = 0;
    m_time_budget = 0;
    m_duration = n * m_time_per_unit + m_phrase_end_delay;
    m_running = true;
}

void qcComms::TickRunning()
{
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    m_elapsed += dt;
    m_time_budget += dt;
    if (m_teleprinter_active) {
        UpdateTeleprinter();
        // Once the whole text is out, the clock is held half a second short of the end while the
        // teleprinter is still active, so the closing pause is left in full for when it finishes.
        if (m_position >= m_text.Length() && m_elapsed > m_duration - m_phrase_end_delay) {
            m_elapsed = m_duration - m_phrase_end_delay;
        }
    }
    if (!m_teleprinter_active && m_elapsed >= m_duration) {
        KcSoundStreamManager* streams = KcSoundStreamManager::Instance();
        // Speech that outlasts the clock keeps the phrase open until the slot stops playing it.
        if (!streams || m_speech_url.IsEmpty() || !streams->IsPlaying(speech_slot, m_speech_url)) {
            StopPhrase();
        }
    }
}

// ---- Responses and input ----

void qcComms::exClearResponses()
{
    m_responses.Clear(false);
    m_selected_response = 0;
    // Ids count from 1, as a chosen response of 0 stands for no answer.
    m_next_response_id = 1;
}

void qcComms::exAddResponse(const KcString& text_key, const KcString& phrase_key, int id)
{
    if (m_locked_down) {
        return;
    }
    sTextLine line;
    line.m_text_key = text_key;
    line.m_phrase_key = phrase_key;
    // A negative id takes the next free number, and numbering goes on from an explicit one: 5
    // followed by -1 gives 5 and 6.
    line.m_id = id < 0 ? m_next_response_id : id;
    m_next_response_id = line.m_id + 1;
    m_responses.Add(line);
}

void qcComms::OnMessage(KcPtr<KmBase> message)
{
    if (m_paused || !message) {
        return;
    }
    const KmInputButton* button = dynamic_cast<const KmInputButton*>(message.Get());
    if (!button || !m_in_conversation || !(button->Event() & KcInputMapper::event_pressed)) {
        return;
    }
    // Signed, because the selection can be -1 when the pointer is on no response. Next then moves
    // to the first response and previous does nothing; neither wraps round at the ends.
    const int count = static_cast<int>(m_responses.Count());
    switch (button->Command()) {
    case CMD_NextResponse:
        if (m_responding && m_selected_response + 1 < count) {
            ++m_selected_response;
        }
        break;
    case CMD_PrevResponse:
        if (m_responding && m_selected_response > 0) {
            --m_selected_response;
        }
        break;
    case CMD_SayResponse:
        if (m_responding) {
            OnSay();
        }
        break;
    case CMD_SkipPhrase:
        if (!m_responding) {
            SkipPhrase();
        }
        break;
    default: break;
    }
}

// Responses cleared while the player chooses leave nothing to say: the
// question then stands unanswered with response id 0.
void qcComms::OnSay()
{
    // With nothing under the pointer, a click, a key or the timeout takes the first response.
    if (m_selected_response == -1) {
        m_selected_response = 0;
    }
    m_responding = false;
    m_asking = false;
    if (m_selected_response < 0 || m_selected_response >= static_cast<int>(m_responses.Count())) {
        m_chosen_response = 0;
        return;
    }
    const sTextLine& response = m_responses[static_cast<unsigned>(m_selected_response)];
    m_chosen_response = static_cast<unsigned>(response.m_id);
    m_player_name_key = CurrentPlayerNameKey();
    // Copied because response refers into m_responses, and a conversation that clears the list
    // from OnSelect would leave the reference dangling.
    const KcString phrase_key = response.m_phrase_key;
    if (m_p_conversation) {
        m_p_conversation->OnSelect(0, m_player_name_key, phrase_key);
    }
}

void qcComms::TickResponse()
{
    m_response_time_left -= KnTimeWin32::GameDeltaTimeSeconds();
    // Running out of time answers with whatever is selected at that moment.
    if (m_response_time_left < 0) {
        OnSay();
    }
}

void qcComms::TickMouse()
{
    KcMouse* mouse = KcMouse::Instance();
    if (!mouse || m_display_mode != DM_PopUp || !m_in_conversation) {
        return;
    }
    KcPointer& pointer = mouse->Pointer();
    const int x = pointer.XAxis(), y = pointer.YAxis();
    // The pointer changes the selection only when it has moved, so a resting mouse does not undo a
    // choice made with the keys.
    if (m_responding && (x != m_mouse_x || y != m_mouse_y)) {
        m_selected_response = -1;
        for (unsigned i = 0; i < m_responses.Count(); ++i) {
            const KcRect<int>& r = m_responses[i].m_rect;
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) {
                m_selected_response = static_cast<int>(i);
                break;
            }
        }
    }
    m_mouse_x = x;
    m_mouse_y = y;
    if (pointer.Button1() == 2) {
        if (m_responding) {
            OnSay();
        } else {
            SkipPhrase();
        }
    }
}

// ---- Tick ----

bool qcComms::SpeakerLeftPlayersWorld() const
{
    const KiSim* sim = dynamic_cast<const KiSim*>(KcRegistry::Instance().FindInstance(m_speaker_id));
    // A speaker that can no longer be found counts as gone. Without a player ship there is no
    // world to compare, and the speaker counts as present.
    if (!sim) {
        return true;
    }
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    return ship && sim->World() != ship->World();
}

void qcComms::Tick()
{
    if (m_paused) {
        return;
    }
    // Both checks come before the phrase is advanced, so one whose speaker or owner has gone does
    // not play on for another tick.
    if (m_speaker_id && m_p_conversation && SpeakerLeftPlayersWorld()) {
        EndConversation();
    }
    if (m_p_conversation && m_p_conversation->Owner() &&
        !KcRegistry::Instance().FindInstance(m_p_conversation->Owner())) {
        EndConversation();
    }
    // Taken before the phrase steps run, so a phrase or answer that finishes in this tick holds
    // the conversation's own tick back until the next one.
    const bool busy = IsBusy();
    if (m_starting) {
        TickStarting();
    }
    if (m_running) {
        TickRunning();
    }
    if (m_responding) {
        TickResponse();
    }
    TickMouse();
    // The pointer is tested again here because the steps above may have ended and deleted the
    // conversation.
    if (!busy && m_p_conversation) {
        m_p_conversation->Tick();
    }
}
