#pragma once

#include <cstdarg>

#include "engine/utils/String.h"

// An error code is the module number shifted left by 16 plus a number within
// the module. Only the last code signalled is remembered.

// Module 1: object model, registry and libraries.
enum eObjectModelError : unsigned
{
    error_empty_function_name = 0x10001,
    error_no_library_loaded = 0x10002,
    error_library_not_loaded = 0x10065,
    error_function_not_found = 0x10066,
    error_class_name_not_registered = 0x1012D,
    error_class_id_not_registered = 0x1012E,
    error_class_abstract = 0x10132,
    error_object_ids_exhausted = 0x10133,
    error_message_id_not_registered = 0x101F5,
    error_property_not_writable = 0x1025C
};

// Records code as the last error; text and number are accepted for the
// caller's convenience and not kept.
void KDebugSignalError(unsigned code, const char* text = nullptr, int number = 0);
// Returns the last error and clears it.
unsigned KDebugLastError();
// Descriptions are not kept: every code is described the same way.
void KDebugRegisterError(unsigned code, const char* text);
const char* KDebugDescribeError(unsigned code);
// Nesting counter, with no lower bound, for callers that signal errors on
// behalf of others.
void KDebugSuppressErrors(bool suppress);
int KDebugSuppressLevel();

// Formats one trace line (channel, module field, message; at most 1023
// characters ending with a newline) and routes it. Does not filter by level.
void KDebugTraceMessage(unsigned level, const char* channel, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
// Routes a finished line to the configured destinations; the first line
// reads the "Debug" settings and writes the banner.
void KDebugTrace(const char* line);
// 5 until the first line is routed, then the configured "trace_level".
unsigned KDebugLevel();
// "file (line) : ", for messages that name a source location.
KcString KDebugLocationString(const char* file, int line);
// The engine's own trace, on channel "TARN"; a level above KDebugLevel() is
// dropped before anything is formatted.
void KTrace(unsigned level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A run of like refusals, traced once: the first refusal of a run is traced,
// the others only counted, and the count is traced when the run ends.
class KcRefusalRun
{
public:
    // True for the first refusal of a run, which the caller traces.
    bool Refuse() { return m_count++ == 0; }
    // The refusals of the open run; 0 when none is open.
    unsigned Count() const { return m_count; }
    // Ends the run and gives its count.
    unsigned End()
    {
        const unsigned count = m_count;
        m_count = 0;
        return count;
    }

private:
    unsigned m_count = 0;
};
