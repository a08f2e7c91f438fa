// Reads arbitrary bytes as the launcher's event script, and again as its
// command line split at zero bytes; the events of an accepted script must
// hold what the reader promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Arguments.h"
#include "launcher/LoaderOptions.h"

// Both parsers get the same bytes, and each is held to its own result: an accepted input must come
// with well-formed output, a refused one with an explanation. Any mismatch aborts, which the
// fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16) {
        return 0;
    }
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<sScriptEvent> events;
    unsigned bad_line = 0;
    if (KnParseEventScript(input, events, bad_line)) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            const sScriptEvent& event = events[i];
            const bool key = event.m_kind == sScriptEvent::E_KeyDown || event.m_kind == sScriptEvent::E_KeyUp;
            const bool button = event.m_kind == sScriptEvent::E_MouseDown || event.m_kind == sScriptEvent::E_MouseUp;
            // Frames may repeat but not fall: 3, 3, 7 passes, 3, 2 aborts. For button events m_x
            // must lie in 1 to 5; other kinds may hold any value there.
            if ((i > 0 && events[i - 1].m_frame > event.m_frame) || (key && event.m_key == 0) ||
                (button && (event.m_x < 1 || event.m_x > 5)) ||
                (event.m_kind == sScriptEvent::E_Text && event.m_text.empty())) {
                std::abort();
            }
        }
    } else if (bad_line == 0 || !events.empty()) {
        // A refusal has to set bad_line, which starts at 0, and hand back no events, not even
        // those read before the bad line.
        std::abort();
    }

    const KcFuzzArguments arguments(input, {"loader"});
    sLoaderOptions options;
    std::string error;
    if (KnParseLoaderCommandLine(arguments.Count(), arguments.Data(), options, error)) {
        // -1 is the lowest frame count let through.
        if (options.m_width < 1 || options.m_height < 1 || options.m_frames < -1 || options.m_arguments.empty()) {
            std::abort();
        }
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
