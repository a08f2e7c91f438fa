/*
 * Turns the launcher's command line into an sLoaderOptions, and the text of an event script into a
 * list of events in frame order. The command line is walked once: an option that needs a value
 * takes the argument after it, and what is not the launcher's is collected for the application. A
 * script goes line by line through ReadLine, which takes off the frame number, and ReadEvent,
 * which reads the values by kind. Numbers in both pass through ReadNumber and its bounds. The
 * first bad argument or line ends the parse with false.
 */
#include "launcher/LoaderOptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <strings.h>

#include "engine/app/InputNames.h"

namespace
{
// Beyond these a script or a size is not a plausible request.
const long max_frame = 1000000000L;
// Bounds mouse positions in both directions and the wheel too; it is well inside int, so the casts
// in ReadEvent lose nothing.
const long max_coordinate = 1000000L;
const long max_side = 16384L;
// In bytes, as std::string counts them, not in characters.
const std::size_t max_text = 4096;
const long max_step = 60000L;
// The largest 32-bit unsigned value, so the cast to m_seed keeps the whole number.
const long max_seed = 4294967295L;

// The whole text as a number within the bounds.
bool ReadNumber(const std::string& text, long low, long high, long& value)
{
    // The bounds in use have at most ten digits, so twenty characters leave room for a sign and
    // leading zeros.
    if (text.empty() || text.size() > 20) {
        return false;
    }
    // strtol marks overflow in errno but does not clear it on success, so an older error would
    // otherwise fail a good number.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // The parse must reach the closing zero, so "12x" fails at the x. strtol skips leading white
    // space, hence the test of the first character: " 5" is refused. The value is written even
    // when the answer is false.
    return errno == 0 && *end == 0 && value >= low && value <= high &&
           !std::isspace(static_cast<unsigned char>(text[0]));
}

// Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" fails because "600x2" is
// no number. The outputs are written once both sides are good, so a refused size leaves them as
// they were.
bool ReadSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    long w = 0;
    long h = 0;
    if (x == std::string::npos || !ReadNumber(text.substr(0, x), 1, max_side, w) ||
        !ReadNumber(text.substr(x + 1), 1, max_side, h)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The option's value, taken from the next argument.
bool TakeValue(int count, const char* const* arguments, int& i, std::string& value)
{
    if (i + 1 >= count || !arguments[i + 1]) {
        return false;
    }
    // Moving i on makes the caller's loop pass over the value. Whatever stands there is taken,
    // even a word that looks like an option.
    value = arguments[++i];
    return true;
}

// Keeps the joined line and the list in step. Text with a space is quoted in the line, so that it
// still reads as one word there, but goes into the list without the quotes.
void AddRest(sLoaderOptions& options, const char* argument)
{
    const std::string text = argument ? argument : "";
    if (!options.m_rest.empty()) {
        options.m_rest += ' ';
    }
    options.m_rest += text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
    options.m_arguments.push_back(text);
}

// Tries the names in key order without regard to case and returns the first match. 0 stands for no
// match, so the search starts at 1; numbers without a name are skipped.
unsigned KeyNumber(const std::string& name)
{
    for (unsigned key = 1; key < KcInputNames::num_keys; ++key) {
        const char* key_name = KcInputNames::KeyName(key);
        if (key_name && strcasecmp(key_name, name.c_str()) == 0) {
            return key;
        }
    }
    return 0;
}

// Splits at runs of white space, so extra blanks between or around the values do no harm.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// The event of one line after its frame number.
bool ReadEvent(const std::string& kind, const std::string& rest, sScriptEvent& event)
{
    const std::vector<std::string> words = Words(rest);
    long a = 0;
    long b = 0;
    if (kind == "key-down" || kind == "key-up") {
        // The kind is set before the values are checked, so a false answer can leave a half-filled
        // event, which KnParseEventScript drops.
        event.m_kind = kind == "key-down" ? sScriptEvent::E_KeyDown : sScriptEvent::E_KeyUp;
        event.m_key = words.size() == 1 ? KeyNumber(words[0]) : 0;
        return event.m_key != 0;
    }
    if (kind == "text") {
        event.m_kind = sScriptEvent::E_Text;
        // Taken from the raw rest and not from the words, so that blanks before, inside and after
        // the text survive.
        event.m_text = rest;
        return !rest.empty() && rest.size() <= max_text;
    }
    if (kind == "mouse-move") {
        event.m_kind = sScriptEvent::E_MouseMove;
        if (words.size() != 2 || !ReadNumber(words[0], -max_coordinate, max_coordinate, a) ||
            !ReadNumber(words[1], -max_coordinate, max_coordinate, b)) {
            return false;
        }
        event.m_x = static_cast<int>(a);
        event.m_y = static_cast<int>(b);
        return true;
    }
    if (kind == "mouse-down" || kind == "mouse-up") {
        event.m_kind = kind == "mouse-down" ? sScriptEvent::E_MouseDown : sScriptEvent::E_MouseUp;
        // The button number travels in m_x. Buttons start at 1, which leaves 0 to mark a bad one.
        event.m_x = words.size() == 1 && ReadNumber(words[0], 1, 5, a) ? static_cast<int>(a) : 0;
        return event.m_x != 0;
    }
    if (kind == "wheel") {
        event.m_kind = sScriptEvent::E_Wheel;
        if (words.size() != 1 || !ReadNumber(words[0], -max_coordinate, max_coordinate, a)) {
            return false;
        }
        event.m_x = static_cast<int>(a);
        return true;
    }
    const std::pair<const char*, sScriptEvent::eKind> plain[] = {{"focus-lost", sScriptEvent::E_FocusLost},
                                                                 {"focus-gained", sScriptEvent::E_FocusGained},
                                                                 {"quit", sScriptEvent::E_Quit}};
    for (const auto& [name, plain_kind] : plain) {
        if (kind == name) {
            event.m_kind = plain_kind;
            // These kinds take no values, so "quit now" is refused.
            return words.empty();
        }
    }
    return false;
}

bool ReadLine(std::string line, sScriptEvent& event)
{
    // getline leaves the carriage return of a Windows line end in place; it would become part of a
    // typed text or of a kind such as quit.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const std::size_t frame_end = line.find(' ');
    long frame = 0;
    if (frame_end == std::string::npos || !ReadNumber(line.substr(0, frame_end), 0, max_frame, frame)) {
        return false;
    }
    event.m_frame = static_cast<unsigned long>(frame);
    // In "12 mouse-move 5 7" the spaces are at 2 and 13, so the kind is the 13 - 2 - 1 = 10
    // characters between them and the rest is "5 7". A second space right after the frame makes
    // the kind empty and the line bad.
    const std::size_t kind_end = line.find(' ', frame_end + 1);
    const std::string kind =
        line.substr(frame_end + 1, kind_end == std::string::npos ? std::string::npos : kind_end - frame_end - 1);
    const std::string rest = kind_end == std::string::npos ? std::string() : line.substr(kind_end + 1);
    return ReadEvent(kind, rest, event);
}
}  // namespace

const char* KnLoaderUsage()
{
    // The option names must be kept in step by hand with KnParseLoaderCommandLine.
    return "usage: loader [--headless] [--frames N] [--events FILE] [--step MS] [--seed N] [--size WxH]\n"
           "              [-ac CLASS] [--] [application arguments]\n"
           "  --headless     run without a display or sound card, on SDL's dummy drivers\n"
           "  --frames N     stop after N frames\n"
           "  --events FILE  push the events of a script, one a line: FRAME KIND [VALUES]\n"
           "  --step MS      a clock that moves MS milliseconds a frame, whatever the machine's speed\n"
           "  --seed N       seed the game's random generators with N, so that runs repeat\n"
           "  --size WxH     the window's size (800x600)\n"
           "  -ac CLASS      create the application of this class instead of the configured one\n"
           "  --help         show this and exit\n"
           "Words that are not options go to the application, and so do options the launcher\n"
           "does not know once -ac CLASS or -- has been given; before that they are refused.\n";
}

bool KnParseLoaderCommandLine(int count, const char* const* arguments, sLoaderOptions& options, std::string& error)
{
    // Nothing of an earlier parse stays. After a failure the options read up to the bad argument
    // remain set.
    options = sLoaderOptions();
    AddRest(options, count > 0 ? arguments[0] : "loader");
    // After "--" every argument is the application's; after "-ac CLASS" the
    // options the launcher does not know are.
    bool rest = false;
    for (int i = 1; i < count; ++i) {
        const std::string argument = arguments[i] ? arguments[i] : "";
        std::string value;
        long number = 0;
        // Tested first, so after "--" even --help or a second "--" goes to the application.
        if (rest) {
            AddRest(options, arguments[i]);
        } else if (argument == "--") {
            rest = true;
        } else if (argument == "--help") {
            // Parsing goes on, so a bad argument after --help still fails.
            options.m_help = true;
        } else if (argument == "-ac") {
            // A filled m_app_class is also the mark that -ac was seen, which the unknown option
            // test below relies on, so an empty name is refused.
            if (!TakeValue(count, arguments, i, options.m_app_class) || options.m_app_class.empty()) {
                error = "-ac needs a class name";
                return false;
            }
        } else if (argument == "--headless") {
            options.m_headless = true;
        } else if (argument == "--frames") {
            if (!TakeValue(count, arguments, i, value) || !ReadNumber(value, 0, max_frame, number)) {
                error = "--frames needs a count from 0 to " + std::to_string(max_frame);
                return false;
            }
            options.m_frames = number;
        } else if (argument == "--events") {
            if (!TakeValue(count, arguments, i, options.m_events_file) || options.m_events_file.empty()) {
                error = "--events needs a file";
                return false;
            }
        } else if (argument == "--step") {
            // 0 is refused because m_step_milliseconds uses it for the real clock.
            if (!TakeValue(count, arguments, i, value) || !ReadNumber(value, 1, max_step, number)) {
                error = "--step needs milliseconds from 1 to " + std::to_string(max_step);
                return false;
            }
            options.m_step_milliseconds = number;
        } else if (argument == "--seed") {
            if (!TakeValue(count, arguments, i, value) || !ReadNumber(value, 0, max_seed, number)) {
                error = "--seed needs a number from 0 to " + std::to_string(max_seed);
                return false;
            }
            // Kept apart from the number, since 0 is a seed one can ask for.
            options.m_seeded = true;
            options.m_seed = static_cast<unsigned>(number);
        } else if (argument == "--size") {
            if (!TakeValue(count, arguments, i, value) || !ReadSize(value, options.m_width, options.m_height)) {
                error = "--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(max_side);
                return false;
            }
        } else if (argument.size() > 1 && argument[0] == '-' && options.m_app_class.empty()) {
            // The order of arguments counts: "-x -ac C" is refused here, while "-ac C -x" passes
            // -x on. A lone "-" is a plain word and goes to the application.
            error = "unknown option " + argument;
            return false;
        } else {
            AddRest(options, arguments[i]);
        }
    }
    return true;
}

bool KnParseEventScript(const std::string& text, std::vector<sScriptEvent>& events, unsigned& bad_line)
{
    events.clear();
    std::istringstream lines(text);
    unsigned number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Skipped lines count too, so bad_line matches the line in the script.
        ++number;
        if (line.empty() || line == "\r" || line[0] == '#') {
            continue;
        }
        sScriptEvent event;
        if (!ReadLine(line, event)) {
            bad_line = number;
            // Events read before the bad line are dropped, so the caller does not get half a
            // script.
            events.clear();
            return false;
        }
        events.push_back(event);
    }
    // A stable sort keeps the events of one frame as written, such as a key-down before its
    // key-up.
    std::stable_sort(events.begin(), events.end(),
                     [](const sScriptEvent& a, const sScriptEvent& b) { return a.m_frame < b.m_frame; });
    return true;
}
