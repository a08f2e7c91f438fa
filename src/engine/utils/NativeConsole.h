#pragma once

#include "engine/utils/String.h"

// The process's text console: its own terminal, read from standard input and
// written to standard output. While open on a terminal, keys arrive one at a
// time without the terminal's echo, for the line editor of InputAsync.
class KnNativeConsoleWin32
{
public:
    // Takes copies of standard input and output; false, with neither kept,
    // when one of them is missing. Opening an open console changes nothing.
    static bool Open();
    // Gives the terminal back as it was found; false when nothing was open.
    static bool Close();
    static bool IsOpen() { return m_output_handle >= 0; }
    // Shown by terminals that have titles; cut to 255 characters.
    static void SetTitle(const KcString& text);
    static void Output(const KcString& text);
    static void Output(const char* text);
    // Waits for a line of at most 256 characters and gives the text before
    // its first carriage return or line feed, with leading ones skipped;
    // false when nothing could be read.
    static bool Input(KcString& line);
    // Takes one waiting key, if any, into the line being typed; true exactly
    // when that key completed a line, which then goes to line. Never waits.
    static bool InputAsync(KcString& line);

private:
    static const unsigned line_capacity = 256;

    static void Echo(const char* text, unsigned length);
    static void Type(char key);

    static int m_input_handle;
    static int m_output_handle;
    static char m_input_buffer[line_capacity + 1];
    static unsigned m_input_index;
};
