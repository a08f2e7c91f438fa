#pragma once

#include "engine/utils/String.h"

class KcArchive;
class KiFile;

// The player's multiplayer choices, kept between the multiplayer screens and
// stored between runs in "saves/multiplayer.sav". The file is outside input:
// every field is read only while the bytes for it remain, and what a short
// or damaged file lacks keeps its default.
struct sMultiplayerOptions
{
    static constexpr const char* file_name = "saves/multiplayer.sav";
    static constexpr const char* folder_name = "saves";
    static constexpr unsigned version = 7;

    KcString m_name;
    KcString m_ship;
    bool m_host_session = false;
    KcString m_server_address;
    KcString m_server_name;
    KcString m_server_package;
    KcString m_server_map;
    int m_server_frag_limit = 10;
    int m_server_time_limit = 600;
    bool m_server_ai_bots = true;
    unsigned m_server_ai_bots_count = 0;
    float m_server_ai_bots_skill = 0.6f;
    bool m_server_arcade_mode = false;

    // The one set of the process.
    static sMultiplayerOptions& Instance();

    // The defaults of a load without a file; the AI-bot and arcade options
    // keep their values.
    void ApplyDefaults();
    void ApplyServerDefaults();
    // Without a file the defaults; a file that cannot be opened changes
    // nothing.
    void Load();
    // A new file that replaces the old one only once it is written whole;
    // false when it could not be written.
    bool Save() const;

    // The fields an open file holds, as far as it holds them; what it
    // lacks takes its default.
    void Read(KiFile& file);
    bool Write(KiFile& file) const;

private:
    void Read(KcArchive& archive);
    bool Write(KcArchive& archive) const;
};
