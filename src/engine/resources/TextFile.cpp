/*
 * Translates between '\n' in memory and CR LF in a KiFile that is bound but not owned. The plain
 * forwarders pass bytes and positions through untouched and answer false or 0 when no file is
 * bound. Character and line reads are built on ReadByte, and WriteFormatted ends in WriteString,
 * so line ends are translated there. Lines are gathered in one static buffer, which makes
 * ReadString unfit for two threads at once.
 */
#include "engine/resources/TextFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/utils/Debug.h"

namespace
{
// Shared by every text file: the engine reads text from its one thread.
char line_buffer[KcTextFile::max_line_length + 1];

const char cr = '\r';
const char lf = '\n';
const char line_end[] = {cr, lf};

// Signals the error and returns false, so that a caller can return the call itself.
bool TextReadError()
{
    KDebugSignalError(error_file_text_read);
    return false;
}
}  // namespace

KcTextFile::KcTextFile() : m_p_file(nullptr) {}

KcTextFile::KcTextFile(KiFile* file) : m_p_file(file) {}

KcTextFile::~KcTextFile() = default;

bool KcTextFile::Eof() const
{
    return m_p_file && m_p_file->Eof();
}

bool KcTextFile::IsOpen() const
{
    return m_p_file && m_p_file->IsOpen();
}

bool KcTextFile::IsWriting() const
{
    return m_p_file && m_p_file->IsWriting();
}

bool KcTextFile::IsReading() const
{
    return m_p_file && m_p_file->IsReading();
}

bool KcTextFile::Read(void* buffer, unsigned count)
{
    return m_p_file && m_p_file->Read(buffer, count);
}

bool KcTextFile::Write(const void* buffer, unsigned count)
{
    return m_p_file && m_p_file->Write(buffer, count);
}

bool KcTextFile::Seek(int offset, KiFile::Position origin)
{
    return m_p_file && m_p_file->Seek(offset, origin);
}

unsigned KcTextFile::Where() const
{
    return m_p_file ? m_p_file->Where() : 0;
}

unsigned KcTextFile::Size() const
{
    return m_p_file ? m_p_file->Size() : 0;
}

// Does not test for a bound file, so callers must do that first.
bool KcTextFile::ReadByte(char& c)
{
    return m_p_file->Read(&c, 1);
}

bool KcTextFile::ReadChar(char& c)
{
    if (!m_p_file)
        return false;
    char byte = 0;
    // Running out of bytes at the end of the file is the normal way to stop and signals nothing; a
    // failure elsewhere is an error.
    if (!ReadByte(byte))
        return m_p_file->Eof() ? false : TextReadError();
    if (byte == cr && !m_p_file->Eof()) {
        char next = 0;
        if (!ReadByte(next))
            return TextReadError();
        // A CR on its own still ends a line; what follows it is read next.
        if (next != lf)
            m_p_file->Seek(-1, KiFile::FromCurrent);
    }
    c = byte == cr ? lf : byte;
    return true;
}

// After a CR: the LF that must follow it.
bool KcTextFile::ReadLineEnd()
{
    char next = 0;
    if (m_p_file->Eof() || !ReadByte(next) || next != lf)
        return TextReadError();
    return true;
}

// On failure the caller's line keeps its old value. When the file is already at its end the result
// is true with an empty line, so a reading loop must test Eof rather than wait for false.
bool KcTextFile::ReadString(KcString& line)
{
    if (!m_p_file)
        return false;
    unsigned stored = 0;
    // With 4095 characters before the CR LF, the first call fills the buffer and returns them
    // without '\n', and the next call returns "\n" alone.
    while (stored < max_line_length && !m_p_file->Eof()) {
        char byte = 0;
        if (!ReadByte(byte))
            return TextReadError();
        if (byte == cr) {
            if (!ReadLineEnd())
                return false;
            line_buffer[stored++] = lf;
            break;
        }
        line_buffer[stored++] = byte;
    }
    line = KcString(line_buffer, stored);
    return true;
}

bool KcTextFile::WriteChar(char c)
{
    if (!m_p_file)
        return false;
    if (c == lf && !m_p_file->Write(&cr, 1))
        return false;
    return m_p_file->Write(&c, 1);
}

// The text goes to the file in runs between line ends, not a character at a
// time.
bool KcTextFile::WriteString(const KcString& s)
{
    if (!m_p_file)
        return false;
    const char* run = s.CString();
    const char* end = run + s.Length();
    while (run < end) {
        // For "a\nb" the writes are "a", CR LF, "b". A CR already in the text is written as it
        // stands, so "\r\n" becomes CR CR LF.
        const char* lf_at = static_cast<const char*>(std::memchr(run, lf, static_cast<size_t>(end - run)));
        const char* stop = lf_at ? lf_at : end;
        if (stop > run && !m_p_file->Write(run, static_cast<unsigned>(stop - run)))
            return false;
        if (lf_at && !m_p_file->Write(line_end, sizeof line_end))
            return false;
        run = lf_at ? lf_at + 1 : end;
    }
    return true;
}

bool KcTextFile::WriteFormatted(const char* format, ...)
{
    if (!m_p_file || !format)
        return false;
    char text[max_formatted_length + 1];
    va_list args;
    va_start(args, format);
    // Output beyond max_formatted_length is cut by vsnprintf, which still returns the full length;
    // the cut text is written and counts as success.
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (written < 0)
        return false;
    return WriteString(KcString(text));
}
