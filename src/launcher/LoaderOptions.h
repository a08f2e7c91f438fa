#pragma once

#include <string>
#include <vector>

#include "platform/window/ScriptedEvents.h"

// What the launcher's command line asks for. Words that are not options, and
// after "-ac CLASS" or "--" the options it does not know, are the
// application's, passed on as its command line.
struct sLoaderOptions
{
    std::string m_app_class;  // empty: the configured one
    bool m_help = false;
    bool m_headless = false;
    long m_frames = -1;  // -1: until the game quits
    std::string m_events_file;
    long m_step_milliseconds = 0;  // what each frame adds to the clock; 0: the real clock
    bool m_seeded = false;
    unsigned m_seed = 0;  // the random generators' seed, when seeded
    int m_width = 800;
    int m_height = 600;
    std::string m_rest;  // the program name and the application's arguments
    std::vector<std::string> m_arguments;  // the same, one by one
};

// The launcher's usage, several lines each ending with '\n'.
const char* KnLoaderUsage();

// False with the reason when the command line is malformed or names an option
// the launcher does not know where the application's cannot start yet.
bool KnParseLoaderCommandLine(int count, const char* const* arguments, sLoaderOptions& options, std::string& error);

// One event a line; empty lines and lines starting with '#' are skipped.
// False with the number of the first bad line (from 1) when one is
// malformed; the events stay in frame order as written.
bool KnParseEventScript(const std::string& text, std::vector<sScriptEvent>& events, unsigned& bad_line);
