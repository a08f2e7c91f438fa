/*
 * Builds trace lines and routes them to a log file, to stderr when a debugger is attached, to the
 * native console and to an in-game printer, and remembers the last signalled error. KTrace filters
 * by level and KDebugTraceMessage lays out the line, while KDebugTrace accepts finished text. The
 * first line to arrive applies the settings and sends the banner before it is routed itself.
 * Routing, log identity and the debugger check share one state object, which KDebugResetTrace
 * returns to its starting values; the settings provider and the console printer live outside it
 * and survive.
 */
#include "engine/utils/Debug.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "engine/utils/DebugSettings.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/NativeConsole.h"

namespace
{
// A trace line holds at most 1023 characters and its terminator; the system
// information texts use the same size.
const size_t line_size = 1024;
const size_t channel_columns = 10;
const size_t banner_rule_length = 182;
const unsigned initial_trace_level = 5;

struct sErrorState
{
    unsigned last_error = 0;
    int suppression_level = 0;
};

// The default member values are the state before set-up, and KDebugResetTrace restores them by
// assigning a fresh object.
struct sTraceState
{
    unsigned level = initial_trace_level;
    // Cleared only after the banner is sent; until then in_setup marks lines that arrive from
    // within set-up.
    bool first_line = true;
    bool in_setup = false;
    bool to_log = false;
    bool to_debugger = false;
    // Read by the in-game console once it joins the routing.
    bool to_console = false;
    bool debugger_checked = false;
    bool debugger_present = false;
    // Kept after opening so that the log can be checked and reopened between lines.
    char log_path[line_size] = {};
    // The log, held open between lines, and the file it is, so that a log
    // removed or replaced meanwhile is told apart.
    std::FILE* log = nullptr;
    dev_t log_device = 0;
    ino_t log_inode = 0;
};

sErrorState error_state;
sTraceState trace_state;

KcDebugSettings DefaultSettings()
{
    return KcDebugSettings();
}

// Never null, because the setter puts DefaultSettings in place of null, so set-up calls it
// unchecked.
KDebugSettingsProvider settings_provider = DefaultSettings;
KDebugConsoleOutput console_output = nullptr;

// ---- line formatting -------------------------------------------------------
// Each step keeps line[length] == 0 and cuts its output at the end of the line
// buffer.

size_t AppendFormatV(char* line, size_t length, const char* format, va_list args)
{
    if (length + 1 >= line_size)
        return length;
    if (vsnprintf(line + length, line_size - length, format, args) < 0)
        line[length] = 0;
    // Measured rather than taken from vsnprintf, which counts embedded zeros.
    return length + strlen(line + length);
}

size_t AppendFormat(char* line, size_t length, const char* format, ...) __attribute__((format(printf, 3, 4)));

size_t AppendFormat(char* line, size_t length, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    length = AppendFormatV(line, length, format, args);
    va_end(args);
    return length;
}

// Text already at or past columns gets no blank. columns must be below line_size to leave room for
// the terminator.
size_t PadWithBlanks(char* line, size_t length, size_t columns)
{
    while (length < columns)
        line[length++] = ' ';
    line[length] = 0;
    return length;
}

void EndWithNewline(char* line, size_t length)
{
    if (length > 0 && line[length - 1] == '\n')
        return;
    // A full line of 1023 characters has no room left, so its last character, at index 1022, gives
    // way to the newline and the terminator at 1023 stays.
    if (length + 1 < line_size) {
        line[length] = '\n';
        line[length + 1] = 0;
    } else
        line[length - 1] = '\n';
}

// ---- destinations ----------------------------------------------------------

void CloseLog()
{
    if (trace_state.log)
        std::fclose(trace_state.log);
    trace_state.log = nullptr;
}

// For appending: whoever else writes to or empties the file, each line goes
// to its end.
bool OpenLog()
{
    CloseLog();
    // Append mode also creates the file again when it was removed.
    trace_state.log = std::fopen(trace_state.log_path, "a");
    struct stat opened = {};
    if (!trace_state.log || fstat(fileno(trace_state.log), &opened) != 0) {
        CloseLog();
        return false;
    }
    trace_state.log_device = opened.st_dev;
    trace_state.log_inode = opened.st_ino;
    return true;
}

bool IsLogAtItsPath()
{
    struct stat at_path = {};
    // Device and inode together identify a file, so a new file under the old name does not match
    // the one held open.
    return trace_state.log && stat(trace_state.log_path, &at_path) == 0 && at_path.st_dev == trace_state.log_device &&
           at_path.st_ino == trace_state.log_inode;
}

// Flushed after every line, so that the log survives a crash.
void AppendToLog(const char* line)
{
    // A failed reopening loses this line only; to_log stays on and the next line tries again.
    if (!IsLogAtItsPath() && !OpenLog())
        return;
    std::fputs(line, trace_state.log);
    std::fflush(trace_state.log);
}

bool IsDebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char text[256];
    long tracer = 0;
    while (std::fgets(text, sizeof text, status)) {
        // Linux reports the tracing process here, and 0 when there is none; sscanf gives 1 only on
        // the line that carries the label.
        if (std::sscanf(text, "TracerPid: %ld", &tracer) == 1)
            break;
    }
    std::fclose(status);
    return tracer != 0;
}

void WriteToDebugger(const char* text)
{
    std::fputs(text, stderr);
}

void CheckForDebugger()
{
    WriteToDebugger("TARN: kDebugOut: Checking for debugger...\n");
    trace_state.debugger_present = IsDebuggerAttached();
    trace_state.debugger_checked = true;
    if (trace_state.debugger_present)
        WriteToDebugger("TARN: kDebugOut: Debugger detected! System will send trace messages to "
                        "OutputDebugString\n");
    else
        WriteToDebugger("TARN: kDebugOut: No debugger detected! (Note that the debugger cannot be "
                        "detected under Windows'95.) System will not send trace messages to "
                        "OutputDebugString.\n");
}

void SendToDebugger(const char* line)
{
    // The check runs once, on the first line sent here, and its result holds until
    // KDebugResetTrace.
    if (!trace_state.debugger_checked)
        CheckForDebugger();
    if (trace_state.debugger_present)
        WriteToDebugger(line);
}

void SendToDestinations(const char* line)
{
    if (trace_state.to_log)
        AppendToLog(line);
    if (trace_state.to_debugger)
        SendToDebugger(line);
    if (KnNativeConsoleWin32::IsOpen())
        KnNativeConsoleWin32::Output(line);
    if (trace_state.to_console && console_output)
        console_output(line);
}

// ---- set-up and banner -----------------------------------------------------

// The log is on only when its file can be created; creating it discards the
// log of an earlier run.
bool CreateLog(const KcString& path)
{
    // A path of 1023 characters still fits log_path with its terminator.
    if (path.IsEmpty() || path.Length() >= line_size)
        return false;
    FILE* file = std::fopen(path, "w");
    if (!file)
        return false;
    std::fclose(file);
    std::memcpy(trace_state.log_path, path.CString(), path.Length() + 1);
    return OpenLog();
}

void ApplyDeveloperMode(const KcDebugSettings& settings)
{
    KcDeveloperMode::Enable(settings.developer_mode);
    // With the mode off the options keep their earlier values.
    if (!settings.developer_mode)
        return;
    for (int option = 0; option < KcDeveloperMode::option_count; ++option)
        KcDeveloperMode::EnableOption(static_cast<KcDeveloperMode::eOption>(option), settings.dev_options[option]);
}

void ApplySettings(const KcDebugSettings& settings)
{
    // The short circuit matters: with trace_to_log off, CreateLog is not called and an earlier log
    // keeps its contents.
    trace_state.to_log = settings.trace_to_log && CreateLog(settings.log_file);
    trace_state.to_debugger = settings.trace_to_debugger;
    trace_state.to_console = settings.trace_to_console;
    trace_state.level = static_cast<unsigned>(settings.trace_level);
    ApplyDeveloperMode(settings);
}

void SendFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Goes straight to the destinations, since KDebugTrace would drop banner lines while in_setup is
// on.
void SendFormatted(const char* format, ...)
{
    char text[line_size];
    text[0] = 0;
    va_list args;
    va_start(args, format);
    AppendFormatV(text, 0, format, args);
    va_end(args);
    SendToDestinations(text);
}

void SendTimeText()
{
    std::time_t now = std::time(nullptr);
    const char* local_time = std::ctime(&now);
    // The text from ctime ends with its own newline, so the format has none and the fallback
    // supplies it.
    SendFormatted("Time: %s", local_time ? local_time : "\n");
}

void SendUserText()
{
    char user[line_size] = {};
    char computer[line_size] = {};
    if (const passwd* entry = getpwuid(geteuid()))
        std::snprintf(user, sizeof user, "%s", entry->pw_name);
    if (gethostname(computer, sizeof computer) != 0)
        computer[0] = 0;
    // A truncated host name may come without a terminator.
    computer[sizeof computer - 1] = 0;
    SendFormatted("User: \"%s\" on \"%s\"\n", user, computer);
}

// The kernel's release "major.minor.patch" stands for the version and build.
void SendOperatingSystemText()
{
    utsname system = {};
    uname(&system);
    // The size of sysname counts its terminator, so one more byte makes room for the trailing
    // blank.
    char name[sizeof system.sysname + 1];
    std::snprintf(name, sizeof name, "%s ", system.sysname);
    int major = 0;
    int minor = 0;
    int build = 0;
    // A release such as 6.8.0-45-generic gives 6, 8 and 0, printed as version 6.8 [Build #0];
    // parts that do not parse stay 0.
    std::sscanf(system.release, "%d.%d.%d", &major, &minor, &build);
    SendFormatted("Operating system: %s%sversion %d.%d [Build #%d]\n", name, "", major, minor, build);
}

void SendBanner()
{
    // 182 dashes, a newline and the terminator take 184 bytes.
    char rule[banner_rule_length + 2];
    std::memset(rule, '-', banner_rule_length);
    rule[banner_rule_length] = '\n';
    rule[banner_rule_length + 1] = 0;

    SendToDestinations(rule);
    SendToDestinations("Tarn trace output started\n");
    SendTimeText();
    SendUserText();
    SendOperatingSystemText();
    if (trace_state.to_debugger)
        SendToDestinations("Trace messages routed to debugger\n");
    if (trace_state.to_log)
        SendToDestinations("Trace messages routed to log file\n");
    SendToDestinations(rule);
}
}  // namespace

// ---- errors ----------------------------------------------------------------

void KDebugSignalError(unsigned code, const char*, int)
{
    error_state.last_error = code;
}

unsigned KDebugLastError()
{
    unsigned code = error_state.last_error;
    error_state.last_error = 0;
    return code;
}

void KDebugRegisterError(unsigned, const char*) {}

const char* KDebugDescribeError(unsigned)
{
    return "(message unavailable)";
}

void KDebugSuppressErrors(bool suppress)
{
    // Calls must pair up: true, true, false leaves the level at 1.
    error_state.suppression_level += suppress ? 1 : -1;
}

int KDebugSuppressLevel()
{
    return error_state.suppression_level;
}

// ---- trace -----------------------------------------------------------------

void KDebugTraceMessage(unsigned, const char* channel, const char* format, va_list args)
{
    // Local rather than shared, so a line traced while this one is routed
    // cannot overwrite it.
    char line[line_size];
    size_t length = 0;
    line[0] = 0;
    if (channel)
        length = AppendFormat(line, length, "%s:", channel);
    // The channel "TARN" takes 5 characters with its colon and is padded to 10; the module field
    // fills 10 more, so the message starts at index 20.
    length = PadWithBlanks(line, length, channel_columns);
    // No module name is kept for trace lines.
    length = AppendFormat(line, length, "[%s] ", "unknown");
    if (format)
        length = AppendFormatV(line, length, format, args);
    EndWithNewline(line, length);
    KDebugTrace(line);
}

void KDebugTrace(const char* line)
{
    if (!line)
        return;
    if (trace_state.first_line) {
        // Reading the settings may itself trace; such lines are dropped.
        if (trace_state.in_setup)
            return;
        // Set before the provider runs, because a line it traces would come back here and start
        // set-up again.
        trace_state.in_setup = true;
        ApplySettings(settings_provider());
        SendBanner();
        trace_state.first_line = false;
        trace_state.in_setup = false;
    }
    SendToDestinations(line);
}

unsigned KDebugLevel()
{
    return trace_state.level;
}

KcString KDebugLocationString(const char* file, int line)
{
    KcString text;
    text.Format("%s (%d) : ", file ? file : "", line);
    return text;
}

void KTrace(unsigned level, const char* format, ...)
{
    // Before set-up levels 0 to 5 pass and 6 is dropped; the line that triggers set-up is judged
    // by this initial level, even if the configured one is lower.
    if (level > KDebugLevel())
        return;
    va_list args;
    va_start(args, format);
    KDebugTraceMessage(level, "TARN", format, args);
    va_end(args);
}

KDebugSettingsProvider KDebugSetSettingsProvider(KDebugSettingsProvider provider)
{
    const KDebugSettingsProvider previous = settings_provider;
    settings_provider = provider ? provider : DefaultSettings;
    return previous;
}

KDebugConsoleOutput KDebugSetConsoleOutput(KDebugConsoleOutput output)
{
    const KDebugConsoleOutput previous = console_output;
    // Null is stored as it is and turns this output off, since SendToDestinations tests the
    // printer before calling it.
    console_output = output;
    return previous;
}

void KDebugResetTrace()
{
    // Closed first, because the assignment below overwrites the only pointer to the open file.
    CloseLog();
    trace_state = sTraceState();
}
