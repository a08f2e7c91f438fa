#include "engine/utils/NativeConsole.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
const char backspace = 8;
// What terminals send for the backspace key.
const char delete_key = 127;
const unsigned title_length = 255;
// Copies of the standard handles are kept clear of the three standard slots.
const int first_private_handle = 3;

// The terminal's settings as the console found them, while the console has
// switched it to one key at a time without echo.
struct sTerminal
{
    int m_handle = -1;
    termios m_found = {};
    termios m_key_mode = {};
    bool m_switched = false;
    bool m_exit_hook = false;
};

sTerminal terminal;

void SetTerminal(const termios& settings)
{
    tcsetattr(terminal.m_handle, TCSANOW, &settings);
}

// Also run at exit, so that a process that never closes its console leaves
// a usable terminal behind.
void RestoreTerminal()
{
    if (!terminal.m_switched)
        return;
    SetTerminal(terminal.m_found);
    terminal.m_switched = false;
}

void SwitchToKeyMode(int handle)
{
    termios settings;
    if (!isatty(handle) || tcgetattr(handle, &settings) != 0)
        return;
    terminal.m_handle = handle;
    terminal.m_found = settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    terminal.m_key_mode = settings;
    if (tcsetattr(handle, TCSANOW, &settings) != 0)
        return;
    terminal.m_switched = true;
    if (!terminal.m_exit_hook)
        terminal.m_exit_hook = std::atexit(RestoreTerminal) == 0;
}

// A blocking line read gets the terminal's own line editing and echo back.
class cLineMode
{
public:
    cLineMode()
    {
        if (terminal.m_switched)
            SetTerminal(terminal.m_found);
    }
    ~cLineMode()
    {
        if (terminal.m_switched)
            SetTerminal(terminal.m_key_mode);
    }
    cLineMode(const cLineMode&) = delete;
    cLineMode& operator=(const cLineMode&) = delete;
};

void WriteAll(int handle, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t written = write(handle, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

bool ReadKey(int handle, char& key)
{
    for (;;) {
        ssize_t n = read(handle, &key, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1;
    }
}

bool KeyWaiting(int handle)
{
    pollfd request = {handle, POLLIN, 0};
    return poll(&request, 1, 0) > 0 && (request.revents & POLLIN);
}

// Reads up to the first line feed, which it keeps, or up to capacity bytes,
// so nothing after the line is taken from the input.
unsigned ReadLine(int handle, char* text, unsigned capacity)
{
    unsigned length = 0;
    char key;
    while (length < capacity && ReadKey(handle, key)) {
        text[length++] = key;
        if (key == '\n')
            break;
    }
    return length;
}

int CopyHandle(int handle)
{
    return fcntl(handle, F_DUPFD_CLOEXEC, first_private_handle);
}

void CloseHandle(int& handle)
{
    if (handle >= 0)
        close(handle);
    handle = -1;
}
}  // namespace

int KnNativeConsoleWin32::m_input_handle = -1;
int KnNativeConsoleWin32::m_output_handle = -1;
char KnNativeConsoleWin32::m_input_buffer[line_capacity + 1] = {};
unsigned KnNativeConsoleWin32::m_input_index = 0;

bool KnNativeConsoleWin32::Open()
{
    if (IsOpen())
        return true;
    int input = CopyHandle(STDIN_FILENO);
    int output = CopyHandle(STDOUT_FILENO);
    if (input < 0 || output < 0) {
        CloseHandle(input);
        CloseHandle(output);
        return false;
    }
    m_input_handle = input;
    m_output_handle = output;
    SwitchToKeyMode(m_input_handle);
    return true;
}

bool KnNativeConsoleWin32::Close()
{
    if (!IsOpen())
        return false;
    RestoreTerminal();
    CloseHandle(m_input_handle);
    CloseHandle(m_output_handle);
    return true;
}

void KnNativeConsoleWin32::SetTitle(const KcString& text)
{
    if (!IsOpen() || !isatty(m_output_handle))
        return;
    KcString title = text.Left(title_length);
    Output("\033]0;");
    Output(title);
    Output("\a");
}

void KnNativeConsoleWin32::Output(const KcString& text)
{
    Echo(text.CString(), text.Length());
}

void KnNativeConsoleWin32::Output(const char* text)
{
    if (text)
        Echo(text, static_cast<unsigned>(std::strlen(text)));
}

void KnNativeConsoleWin32::Echo(const char* text, unsigned length)
{
    if (m_output_handle >= 0)
        WriteAll(m_output_handle, text, length);
}

bool KnNativeConsoleWin32::Input(KcString& line)
{
    if (m_input_handle < 0)
        return false;
    char text[line_capacity];
    unsigned length;
    {
        cLineMode line_mode;
        length = ReadLine(m_input_handle, text, line_capacity);
    }
    if (length == 0)
        return false;
    KcString read(text, length);
    line = read.GetToken("\r\n");
    return true;
}

bool KnNativeConsoleWin32::InputAsync(KcString& line)
{
    char key;
    if (m_input_handle < 0 || !KeyWaiting(m_input_handle) || !ReadKey(m_input_handle, key))
        return false;
    if (key == '\r' || key == '\n') {
        m_input_buffer[m_input_index] = 0;
        line = m_input_buffer;
        m_input_index = 0;
        Echo("\r\n", 2);
        return true;
    }
    if (key == delete_key)
        key = backspace;
    Echo(&key, 1);
    if (key == backspace) {
        if (m_input_index > 0) {
            --m_input_index;
            Echo(" \b", 2);
        }
        return false;
    }
    Type(key);
    return false;
}

// Once the line is full, further keys land in the terminator's place, so a
// line keeps its first 256 characters.
void KnNativeConsoleWin32::Type(char key)
{
    m_input_buffer[m_input_index] = key;
    if (m_input_index < line_capacity)
        ++m_input_index;
}
