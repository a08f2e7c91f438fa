/*
 * Ties script functions to input commands. BindKey registers this object with the input mapper
 * under a number that is also the function's index in m_functions, and OnMessage uses the number
 * in a press to find the function and call it. The mapper's registrations and the vector must
 * therefore change together, as they do in PurgeBindings.
 */
#include "engine/app/ScriptableBindings.h"

#include <algorithm>

#include "engine/app/InputMapper.h"
#include "engine/app/InputMessages.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"

KM_DEFINE_CLASS(KcScriptableBindings, KcObject);

KcScriptableBindings& KcScriptableBindings::Instance()
{
    // Kept to the end of the process, like the mapper it listens to.
    static KcScriptableBindings* bindings = new KcScriptableBindings();
    return *bindings;
}

KcScriptableBindings::~KcScriptableBindings()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
}

bool KcScriptableBindings::BindKey(const KcString& command, const KcString& function)
{
    if (std::find(m_functions.begin(), m_functions.end(), function) != m_functions.end()) {
        return true;
    }
    KcInputMapper& mapper = KcInputMapper::Instance();
    if (mapper.IsRegistered(ID(), command)) {
        return false;
    }
    // The next free index: with two functions bound, the third is registered as 2 and then lands
    // in m_functions[2]. It is added only after the mapper accepts it, so a failed registration
    // uses up no number.
    const unsigned number = static_cast<unsigned>(m_functions.size());
    if (!mapper.Register(ID(), command, number, KcInputMapper::event_pressed)) {
        return false;
    }
    m_functions.push_back(function);
    return true;
}

void KcScriptableBindings::PurgeBindings()
{
    KcInputMapper::Instance().UnregisterRecipient(ID());
    m_functions.clear();
}

void KcScriptableBindings::OnMessage(KcPtr<KmBase> message)
{
    if (message && message->ID() == KmInputButton::m_KmInputButton_id && !m_suspended) {
        const auto* button = static_cast<const KmInputButton*>(message.Get());
        // The range test drops a number with no function behind it, such as 0 once a purge has
        // emptied the vector.
        if (button->Event() == KcInputMapper::event_pressed && button->Command() < m_functions.size()) {
            // Copied: the function may purge or add bindings.
            const KcString function = m_functions[button->Command()];
            KcArgs args;
            KcScriptEngine::Instance().CallFunction(function, args);
        }
    }
    KcObject::OnMessage(message);
}
