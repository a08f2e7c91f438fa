#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"

class KiFile;
class KcParser;

// Reads morph gizmo files: groups of morph-target objects and, per group,
// keyframes that weight each object over time. Lines are dispatched on their
// first word; command words are case-sensitive and other lines are ignored.
class KcGIZFile
{
public:
    struct sKeyFrame
    {
        unsigned m_frame = 0;
        unsigned m_group = 0;  // index of the group that holds the keyframe
        bool m_flag = false;
        float m_parameters[3] = {0.0f, 0.0f, 0.0f};
        KcArray<float> m_weights;  // one per object of the group, in object order
    };

    struct sGroup
    {
        KcString m_name;
        KcArray<KcString> m_objects;
        KcArray<sKeyFrame> m_keyframes;
    };

    KcGIZFile();
    // A copy starts empty; only assignment carries the content over.
    KcGIZFile(const KcGIZFile&);
    KcGIZFile& operator=(const KcGIZFile&) = default;
    ~KcGIZFile();

    // False only when the "MORPHGIZMO", "VERSION" or "ANCHOR" line is missing.
    // Loading again appends the file's groups to those already held.
    bool LoadGIZ(KiFile* file);

    float Version() const { return m_version; }
    KcString Anchor() const { return m_anchor; }
    unsigned GroupSize() const { return m_groups.Count(); }
    // Grows the groups like any array index does.
    sGroup& Group(unsigned index) { return m_groups[index]; }

private:
    using Handler = void (KcGIZFile::*)(KcParser&);
    using CommandTable = KcMap<KcString, Handler>;

    bool FindString(KcParser& parser, const KcString& word);
    void ParseUsingCommandTable(KcParser& parser);
    void RunCommands(KcParser& parser, const CommandTable& commands);

    void xPreGroup(KcParser& parser);
    void xGroup(KcParser& parser);
    void xNumObjects(KcParser& parser);
    void xLoadObject(KcParser& parser);
    void xKeyFrames(KcParser& parser);

    sGroup* LastGroup();
    void ReadKeyFrame(KcParser& parser, unsigned weight_count, sKeyFrame& keyframe);

    float m_version;
    KcString m_anchor;
    KcArray<sGroup> m_groups;
    unsigned m_group_count;
};
