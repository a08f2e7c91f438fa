#include "engine/resources/GIZFile.h"

#include <cstdint>

#include "engine/resources/File.h"
#include "engine/resources/Parser.h"

namespace
{
constexpr unsigned command_buckets = 17;

// What the bound file holds after the parser's last line: an upper bound on
// the lines, and so on the objects and keyframes, still to come.
std::uint64_t RemainingBytes(const KcParser& parser)
{
    const KiFile* file = parser.BoundFile();
    if (!file || file->Where() > file->Size())
        return 0;
    return file->Size() - file->Where();
}
}  // namespace

KcGIZFile::KcGIZFile() : m_version(0.0f), m_group_count(0) {}

KcGIZFile::KcGIZFile(const KcGIZFile&) : KcGIZFile() {}

KcGIZFile::~KcGIZFile() = default;

bool KcGIZFile::LoadGIZ(KiFile* file)
{
    KcParser parser;
    parser.BindToFile(file);
    if (!FindString(parser, "MORPHGIZMO") || !FindString(parser, "VERSION"))
        return false;
    KcString version;
    parser.GetString(version);
    m_version = version.ToFloat();
    if (!FindString(parser, "ANCHOR"))
        return false;
    parser.GetString(m_anchor);
    ParseUsingCommandTable(parser);
    return true;
}

// Starts on the line after the one where the previous search stopped, so the
// header, version and anchor each stand on a line of their own.
bool KcGIZFile::FindString(KcParser& parser, const KcString& word)
{
    KcString token;
    while (parser.GetLine()) {
        while (parser.GetString(token)) {
            if (token == word)
                return true;
        }
    }
    return false;
}

// The first pass only counts the groups, so that their array is allocated
// once; the second reads the whole file again.
void KcGIZFile::ParseUsingCommandTable(KcParser& parser)
{
    CommandTable counting(command_buckets);
    counting["GROUP"] = &KcGIZFile::xPreGroup;
    RunCommands(parser, counting);

    // Never below the groups already held: loading again appends.
    if (m_group_count > m_groups.Count())
        m_groups.SetCapacity(m_group_count);

    parser.ResetParser();
    CommandTable reading(command_buckets);
    reading["GROUP"] = &KcGIZFile::xGroup;
    reading["NUMOBJECTS"] = &KcGIZFile::xNumObjects;
    reading["LOADOBJECT"] = &KcGIZFile::xLoadObject;
    reading["KEYFRAMES"] = &KcGIZFile::xKeyFrames;
    RunCommands(parser, reading);
}

void KcGIZFile::RunCommands(KcParser& parser, const CommandTable& commands)
{
    KcString word;
    Handler handler = nullptr;
    while (parser.GetLine()) {
        if (parser.GetString(word) && commands.Find(word, handler))
            (this->*handler)(parser);
    }
}

void KcGIZFile::xPreGroup(KcParser&)
{
    ++m_group_count;
}

void KcGIZFile::xGroup(KcParser& parser)
{
    KcString name;
    parser.GetString(name);
    m_groups[m_groups.Count()].m_name = name;
}

// Only makes room; the objects are counted by their LOADOBJECT lines. A
// number the rest of the file could not hold makes none.
void KcGIZFile::xNumObjects(KcParser& parser)
{
    sGroup* group = LastGroup();
    unsigned count = 0;
    if (!group || !parser.GetNat(count))
        return;
    if (count > group->m_objects.Count() && count <= RemainingBytes(parser))
        group->m_objects.SetCapacity(count);
}

void KcGIZFile::xLoadObject(KcParser& parser)
{
    sGroup* group = LastGroup();
    if (!group)
        return;
    KcString name;
    parser.GetString(name);
    group->m_objects.Add(name);
}

void KcGIZFile::xKeyFrames(KcParser& parser)
{
    sGroup* group = LastGroup();
    if (!group)
        return;
    unsigned count = 0;
    parser.GetNat(count);
    const unsigned weight_count = group->m_objects.Count();
    // A keyframe takes a line and a line per weight. A count the rest of the
    // file cannot hold is refused like a malformed number, before anything is
    // allocated for it.
    if (static_cast<std::uint64_t>(count) * (std::uint64_t(weight_count) + 1) > RemainingBytes(parser))
        count = 0;
    group->m_keyframes.SetSize(count);
    for (unsigned i = 0; i < count; ++i) {
        sKeyFrame& keyframe = group->m_keyframes[i];
        keyframe = sKeyFrame();
        keyframe.m_group = m_groups.Count() - 1;
        ReadKeyFrame(parser, weight_count, keyframe);
    }
}

// Whatever the file no longer holds keeps its initial value.
void KcGIZFile::ReadKeyFrame(KcParser& parser, unsigned weight_count, sKeyFrame& keyframe)
{
    if (parser.GetLine()) {
        parser.GetNat(keyframe.m_frame);
        parser.GetBool(keyframe.m_flag);
        for (float& parameter : keyframe.m_parameters)
            parser.GetFloat(parameter);
    }
    keyframe.m_weights.SetSize(weight_count);
    for (unsigned i = 0; i < weight_count; ++i) {
        keyframe.m_weights[i] = 0.0f;
        if (parser.GetLine())
            parser.GetFloat(keyframe.m_weights[i]);
    }
}

KcGIZFile::sGroup* KcGIZFile::LastGroup()
{
    const unsigned count = m_groups.Count();
    return count ? &m_groups[count - 1] : nullptr;
}
