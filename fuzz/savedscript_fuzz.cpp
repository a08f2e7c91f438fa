// Loads arbitrary bytes as the script part of a saved game: the script
// globals, then the script engine's states, as a game load reads them one
// after the other. What loads is stored again.
#include <cstddef>
#include <cstdint>

#include "MemoryInput.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptState.h"
#include "engine/utils/FileArchive.h"
#include "engine/utils/Registry.h"

namespace
{
// A table of its own per input, emptied when it goes.
class Globals : public KcScriptGlobal
{
public:
    Globals() = default;
    ~Globals() = default;
};

void StoreAgain(KcScriptGlobal& globals, KcScriptEngine& engine)
{
    KcMemoryFile file;
    if (file.Open(nullptr, KiFile::mode_write, 0, false)) {
        KcFileArchive archive(&file, KcArchive::Store);
        globals.Serialise(archive);
        engine.Serialise(archive);
    }
}

// States that global entries made belong to nobody; they go with the input.
void DeleteAllStates()
{
    KcRegistry::Instance().FinishInstanceRegistration();
    KcArray<KcObject*> states;
    auto iterator = KcScriptState::StaticClass()->InstanceIterator();
    for (iterator.First(); !iterator.IsDone(); iterator.Next()) {
        states.Add(iterator.Current());
    }
    for (unsigned i = 0; i < states.Count(); ++i) {
        delete states[i];
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KcMemoryFile file;
    if (!KOpenFuzzInput(file, data, size, size_t{1} << 16)) {
        return 0;
    }
    {
        Globals globals;
        KcScriptEngine engine;
        KcFileArchive archive(&file, KcArchive::Load);
        globals.Serialise(archive);
        engine.Serialise(archive);
        StoreAgain(globals, engine);
    }
    DeleteAllStates();
    return 0;
}
