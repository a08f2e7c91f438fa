#pragma once

#include "engine/resources/File.h"
#include "engine/utils/String.h"

// Characters, lines and formatted text over a bound file. The bound file stays
// its owner's: this neither opens, closes nor deletes it.
//
// Text written here ends its lines with CR LF, and lines are read up to CR LF:
// a lone LF is an ordinary character.
class KcTextFile
{
public:
    // A line holds at most this many characters, its '\n' included; longer
    // lines come back in pieces.
    static const unsigned max_line_length = 4095;
    static const unsigned max_formatted_length = 1023;

    KcTextFile();
    explicit KcTextFile(KiFile* file);
    KcTextFile(const KcTextFile&) = delete;
    KcTextFile& operator=(const KcTextFile&) = delete;
    virtual ~KcTextFile();

    void BindToFile(KiFile* file) { m_p_file = file; }
    KiFile* BoundFile() const { return m_p_file; }

    bool Eof() const;
    bool IsOpen() const;
    bool IsWriting() const;
    bool IsReading() const;
    bool Read(void* buffer, unsigned count);
    bool Write(const void* buffer, unsigned count);
    bool Seek(int offset, KiFile::Position origin);
    unsigned Where() const;
    unsigned Size() const;

    // A CR, alone or followed by LF, comes back as '\n'.
    virtual bool ReadChar(char& c);
    // The next line with its '\n'; at the end of the file the rest without
    // one, possibly empty. A CR not followed by LF is an error (0x100064).
    virtual bool ReadString(KcString& line);
    // Every '\n' is written as CR LF.
    virtual bool WriteChar(char c);
    virtual bool WriteString(const KcString& s);
    virtual bool WriteFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    bool ReadByte(char& c);
    bool ReadLineEnd();

    KiFile* m_p_file;
};
