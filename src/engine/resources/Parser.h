#pragma once

#include "engine/utils/String.h"

class KiFile;

// Splits text into lines and words and converts words into numbers and flags.
// The text comes from a bound file (which stays its owner's) or from a string.
// There are no comments and no quoting: ';', '#' and '"' are ordinary
// characters of a token.
//
// GetLine and GetWord keep positions of their own in the file, so each walks
// it independently of the other.
class KcParser
{
public:
    enum eArgType
    {
        ArgFloat = 0,  // digits and + - . e E d D
        ArgInteger = 1,  // digits and + -
        ArgString = 2,  // any non-empty text
        ArgEnvelope = 3  // "(envelope)" or any other non-empty text
    };

    KcParser();
    ~KcParser();

    // Starts the line and word positions over; the current text stays.
    void BindToFile(KiFile* file);
    KiFile* BoundFile() const { return m_p_file; }

    void SetParseString(const KcString& text);
    // The whole bound file becomes the current text.
    bool GetScript();
    // The next non-empty line, or the next word, of the bound file becomes the
    // current text. A zero byte ends the text kept, as in any KcString.
    bool GetLine();
    bool GetWord();
    void ResetParser();

    // The next whitespace-separated token of the current text.
    bool GetString(KcString& token);
    // The next token up to the delimiter, which is skipped; whitespace before
    // the token is skipped, whitespace within it kept. An empty field ends the
    // parse: it answers false and stays where it is.
    bool GetString(KcString& token, char delimiter);

    // Each consumes the next token even when it refuses it; a refused token
    // leaves the output as it was.
    bool GetFloat(float& value);
    bool GetInt(int& value);
    bool GetNat(unsigned& value);
    bool GetBool(bool& value);

    // Checks characters only: "1-2" is an integer, and converts to 1.
    static bool IsStringType(const KcString& text, eArgType type);
    static bool IsWhiteSpace(char c);
    static bool IsEOL(char c);
    static bool IsDigit(char c);

private:
    using Separator = bool (*)(char);

    bool ReadRun(unsigned& position, Separator separator);
    bool MeasureRun(unsigned from, unsigned size, Separator separator, unsigned& skipped, unsigned& count) const;
    bool ReadText(unsigned start, unsigned count);
    unsigned SkipWhiteSpace(unsigned from) const;
    bool GetNonNegative(int& value);

    KiFile* m_p_file;
    KcString m_current;
    unsigned m_line_position;
    unsigned m_word_position;
    unsigned m_parse_position;
};
