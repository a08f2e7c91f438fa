/*
 * Fills a model from an IFF file of form TMO or TMO2 and draws its surfaces through the engine.
 * The geometry is first read into records, where blocks of equal material may be joined, and the
 * records become surfaces only after the last block has been read; TMO2 can then add morph targets
 * and their animation channels. Vertices may stay in the file's own memory until the surfaces are
 * made, so the file has to stay open until then. Counts read from the file are measured against
 * the bytes it holds before arrays are sized by them.
 */
#include "engine/render/Model.h"

#include "engine/render/SceneCommandParser.h"
#include "engine/resources/IFFFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Statistic.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Shared by every load; LoadTMO turns it off for the length of a morphing model and then puts it
// back.
bool KcModel::m_optimise_on_load = true;
int KcModel::m_shader_quality = 2;
bool KcModel::m_generate_texture_basis = false;
KcGraphicsEngine::eTextureQuality KcModel::m_texture_quality = KcGraphicsEngine::TQ_Normal;

KM_DEFINE_CLASS(KcModel, KiResource);
KM_BEGIN_PROPERTIES(KcModel)
KM_STATIC_PROPERTY(KcModel::m_optimise_on_load, "optimise_on_load", KtBool),
    KM_STATIC_PROPERTY(KcModel::m_shader_quality, "shader_quality", KtInt),
    KM_STATIC_PROPERTY(KcModel::m_generate_texture_basis, "generate_texture_basis", KtBool),
    KM_END_PROPERTIES(KcModel, KiResource);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar model_registrar(KcModel::StaticClassID(), "model", "tmo;lwo");

KcStatisticComposite& KGraphicsStatistics()
{
    static KcStatisticComposite graphics("Graphics", KcStatisticRegistry::Instance().UserStatistics());
    return graphics;
}

namespace
{
constexpr std::uint32_t id_ohdr = KcIFFFile::MakeID("OHDR");
constexpr std::uint32_t id_shdr = KcIFFFile::MakeID("SHDR");
constexpr std::uint32_t id_vert = KcIFFFile::MakeID("VERT");
constexpr std::uint32_t id_indx = KcIFFFile::MakeID("INDX");
constexpr std::uint32_t id_delt = KcIFFFile::MakeID("DELT");
constexpr std::uint32_t id_fram = KcIFFFile::MakeID("FRAM");
constexpr std::uint32_t form_tmo = KcIFFFile::MakeID("TMO ");
constexpr std::uint32_t form_tmo2 = KcIFFFile::MakeID("TMO2");

// A blocks' merged record stays addressable by 16-bit indices.
constexpr std::uint32_t max_surface_vertices = 65536;
// A DELT chunk starts with these bytes, which are passed over, followed by six floats for each
// vertex.
constexpr unsigned delta_header_size = 8;
constexpr unsigned delta_floats = 6;
// Channel index, an empty name, frame, flag and four floats.
constexpr std::uint64_t least_key_size = 4 + 1 + 4 + 1 + 16;
// Turns frame numbers into envelope time at 25 frames a second: frame 50 falls at 2 seconds.
constexpr float seconds_per_frame = 0.04f;

KcStatisticTimer& ModelLoadTimer()
{
    static KcStatisticTimer timer("Model load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

// Times nested loads once: the timer runs while any load is in progress.
class cLoadScope
{
public:
    cLoadScope()
    {
        // Only the outermost scope starts the timer, and only the last one to end stops it, so a
        // load within a load is not counted twice.
        if (m_depth++ == 0)
            ModelLoadTimer().Start();
    }
    ~cLoadScope()
    {
        if (--m_depth == 0)
            ModelLoadTimer().Stop();
    }
    cLoadScope(const cLoadScope&) = delete;
    cLoadScope& operator=(const cLoadScope&) = delete;

private:
    static unsigned m_depth;
};
unsigned cLoadScope::m_depth = 0;

bool Fail()
{
    KDebugSignalError(error_model_bad_file);
    return false;
}

// The text after the last backslash, in lower case.
KcString FileName(const KcString& path)
{
    // "C:\art\Hull.TGA" gives "hull.tga"; a path without a backslash is taken whole.
    const int slash = path.ReverseFind('\\');
    KcString name = slash < 0 ? path : path.Mid(static_cast<unsigned>(slash) + 1, path.Length());
    name.MakeLowerCase();
    return name;
}

// "model:/models/ships/fighter" gives "texture:/models/ships/".
KcString TextureFolder(const KcString& url)
{
    // Whatever follows a second colon is dropped as well: "model:/ships/a:b" gives
    // "texture:/ships/". When no slash is found the result is empty, as the position -1 becomes a
    // length of 0.
    const int colon = url.Find(':');
    KcString path = colon < 0 ? url : url.Mid(static_cast<unsigned>(colon) + 1, url.Length());
    const int end = path.Find(':');
    if (end >= 0)
        path = path.Left(static_cast<unsigned>(end));
    KcString folder = "texture:" + path;
    return folder.Left(static_cast<unsigned>(folder.ReverseFind('/') + 1));
}

KcString TextureName(const KcString& folder, const KcString& path)
{
    const KcString name = FileName(path);
    // "C:\art\Hull.tga" gives the folder followed by "hull"; a name without a dot gives the folder
    // alone.
    const int dot = name.ReverseFind('.');
    return folder + (dot < 0 ? KcString() : name.Left(static_cast<unsigned>(dot)));
}

// The bytes left in the current chunk from the reader's position.
std::uint64_t ChunkBytesLeft(const KcIFFFile& iff, unsigned chunk_data_start)
{
    // A chunk may claim more than the file holds.
    const std::uint64_t end =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(chunk_data_start) + iff.ChunkSize(), iff.Size());
    // A reader already past the end gets 0, where the plain subtraction would wrap to a huge
    // count.
    return end > iff.Where() ? end - iff.Where() : 0;
}

// The chunk's payload fits in what the file holds.
bool ChunkFits(const KcIFFFile& iff)
{
    // Holds only straight after a seek, while the reader stands at the start of the payload. The
    // sum is made in 64 bits so that a huge chunk size cannot wrap round and pass.
    return static_cast<std::uint64_t>(iff.Where()) + iff.ChunkSize() <= iff.Size();
}
}  // namespace

KcModel::~KcModel()
{
    DeleteSurfaceData();
}

bool KcModel::Load(KiFile* file)
{
    cLoadScope scope;
    // The old contents go before the new file is looked at, so after a failed load the model is
    // empty and does not show its former surfaces.
    DeleteSurfaceData();
    if (file == nullptr || !LoadTMO(file))
        return false;
    m_radius = 0;
    for (unsigned i = 0; i < m_surfaces.Count(); ++i)
        m_radius = std::max(m_radius, m_surfaces[i]->Radius());
    return true;
}

void KcModel::Default()
{
    DeleteSurfaceData();
    if (!KcDeveloperMode::IsEnabled())
        m_radius = 0;
}

void KcModel::Render(KcGraphicsEngine& engine)
{
    KcArray<KiSurface*>& surfaces = m_surfaces;
    // An empty array has no first element to take the address of, so null goes with the count of
    // 0.
    engine.RenderSurfaces(surfaces.Count() ? &surfaces[0] : nullptr, surfaces.Count());
}

void KcModel::Render()
{
    Render(KcGraphicsEngine::Instance());
}

void KcModel::TransformBaseGeometry(const KcArray<KcGenericMatrix4x4<float>>& matrices)
{
    for (unsigned i = 0; i < m_surfaces.Count(); ++i)
        m_surfaces[i]->TransformBaseGeometry(matrices);
}

void KcModel::DeleteSurfaceData()
{
    // The shaders are ours too: a surface does not own its shader.
    for (unsigned i = 0; i < m_surfaces.Count(); ++i) {
        // The shader is reached through the surface and so has to go first. Each surface needs a
        // shader of its own, as one shared by two would be deleted twice.
        delete m_surfaces[i]->Shader();
        delete m_surfaces[i];
    }
    m_surfaces.Clear(true);
    m_layer_channels.Clear(true);
    m_morph_channels.Clear(true);
}

bool KcModel::LoadTMO(KiFile* file)
{
    KcIFFFile iff(file);
    iff.Open(0);
    if (!iff.IsOpen())
        return false;
    bool loaded = false;
    if (iff.Format() == form_tmo) {
        loaded = ReadTMOGeometry(iff);
    } else if (iff.Format() == form_tmo2) {
        // Delta chunks are matched to surfaces by order and vertex count, which joining blocks
        // would upset, so joining is off while such a file is read. The search may move the reader
        // freely, since ReadTMOGeometry seeks its own first chunk.
        const bool morph = iff.SeekFirstChunk(id_delt);
        const bool optimise = m_optimise_on_load;
        if (morph)
            m_optimise_on_load = false;
        loaded = ReadTMOGeometry(iff);
        // The result is not used: when the morph data cannot be read, the model still loads with
        // its geometry.
        if (loaded && morph)
            ReadTMOMorph(iff);
        m_optimise_on_load = optimise;
    } else {
        Fail();
    }
    iff.Close();
    if (!loaded)
        DeleteSurfaceData();
    return loaded;
}

bool KcModel::ReadTMOGeometry(KcIFFFile& iff)
{
    if (!iff.SeekFirstChunk(id_ohdr))
        return Fail();
    const unsigned start = iff.Where();
    const std::uint32_t flags = iff.ReadNat32();
    const std::uint32_t surface_count = iff.ReadNat32();
    const std::uint32_t name_count = iff.ReadNat32();
    // Every name takes at least its zero byte.
    if (name_count > ChunkBytesLeft(iff, start))
        return Fail();
    const KcString folder = TextureFolder(Name());
    // Layers number their textures from 1, with 0 for none, so slot 0 stays empty and a layer's
    // number can serve as the index.
    KcArray<KcString> names(name_count + 1);
    names.SetSize(name_count + 1);
    for (std::uint32_t i = 1; i <= name_count; ++i)
        names[i] = TextureName(folder, iff.ReadString());
    // With the lowest flag bit clear the file has no surface blocks to read, and the load succeeds
    // with no surfaces.
    if ((flags & 1) == 0)
        return true;

    std::vector<sSurface> records;
    // The surface count needs no check of its own: one that is too large fails at the first block
    // that cannot be found.
    for (std::uint32_t i = 0; i < surface_count; ++i) {
        if (!ReadSurfaceBlock(iff, records))
            return Fail();
    }
    // Waits until all blocks are in, as a later block may still add to an earlier record. There
    // can be fewer surfaces than the file announced.
    for (const sSurface& record : records)
        CreateRenderSurface(record, names);
    return true;
}

bool KcModel::ReadSurfaceBlock(KcIFFFile& iff, std::vector<sSurface>& records)
{
    if (!iff.SeekNextChunk(id_shdr))
        return false;
    sSurface record;
    record.m_command = iff.ReadString();
    const float red = iff.ReadFloat32(), green = iff.ReadFloat32(), blue = iff.ReadFloat32();
    record.m_colour = KcColour(red, green, blue);
    record.m_opacity = iff.ReadFloat32();
    // A textured layer takes the next coordinate set in layer order, so when only the first and
    // third have textures they get neighbouring sets. An amount alone enables a layer but gives it
    // no set.
    for (sSurfaceLayer& layer : record.m_layers) {
        layer.m_amount = iff.ReadFloat32();
        layer.m_texture = iff.ReadNat32();
        layer.m_mode = iff.ReadNat32();
        layer.m_enabled = layer.m_amount > 0 || layer.m_texture != 0;
        if (layer.m_texture != 0)
            layer.m_coordinate_set = static_cast<std::int32_t>(record.m_coordinate_set_count++);
    }
    // The texture takes the place of the stored colour. This also lets textured blocks that differ
    // only in that colour be joined.
    if (record.m_layers[L_Base].m_texture != 0)
        record.m_colour = KcColour(1.0f, 1.0f, 1.0f);

    const KcString environment = iff.ReadString();
    if (!environment.IsEmpty()) {
        const KcString name = "texture:/images/envmaps/" + FileName(environment);
        // Cuts the last four characters, the extension in a name such as "sky.tga".
        record.m_environment_map = name.Left(name.Length() - std::min(4u, name.Length()));
    }
    if (record.m_layers[L_Reflection].m_enabled) {
        if (record.m_environment_map.IsEmpty())
            record.m_environment_map = "texture:/images/envmaps/steelshiny";
        // The set after those of the layers. The count is not raised, because the vertices in the
        // file carry no coordinates for it.
        record.m_environment_coordinate_set = record.m_coordinate_set_count;
    } else {
        // A map that is not used would otherwise keep equal blocks apart in SameMaterial.
        record.m_environment_map.MakeEmpty();
    }
    if (record.m_layers[L_Glow].m_enabled) {
        KcSceneCommandParser parser;
        KcValue channel;
        if (parser.Parse(record.m_command) && parser.Command() == KcString("glow") &&
            parser.Properties().Find(KcString("channel"), channel))
            record.m_channel = channel.String();
    }

    const std::uint32_t vertex_count = iff.ReadNat32();
    // Passed over: the number of indices is taken from the size of the INDX chunk.
    iff.ReadNat32();
    if (vertex_count == 0 || !iff.SeekNextChunk(id_vert) || !ChunkFits(iff))
        return false;
    // A vertex has six floats and two more for each coordinate set, so two sets make 10 floats,
    // and 100 vertices need exactly 4000 bytes. Dividing the chunk's floats avoids a product that
    // a huge vertex count could wrap; the remainder test catches a chunk with some floats too
    // many.
    const std::uint64_t floats = iff.ChunkSize() / 4;
    const std::uint32_t stride = 6 + 2 * record.m_coordinate_set_count;
    if (floats / vertex_count != stride || floats % vertex_count != 0)
        return false;

    sSurface* target = &record;
    if (m_optimise_on_load) {
        // The first record with the same material and enough room is taken. A record of 65000
        // vertices accepts 500 more, but 600 would pass the limit and go to another record.
        for (sSurface& earlier : records) {
            if (earlier.SameMaterial(record) && earlier.m_vertex_count + vertex_count <= max_surface_vertices) {
                target = &earlier;
                break;
            }
        }
    }
    // Taken before the count grows, as it is the distance this block's indices have to move. The
    // count itself is raised only after ReadVertices, which takes a count of 0 to mean that the
    // record is still new.
    const std::uint32_t base = target->m_vertex_count;
    if (!ReadVertices(iff, *target, static_cast<unsigned>(floats * 4)))
        return false;
    target->m_vertex_count += vertex_count;

    if (!iff.SeekNextChunk(id_indx) || !ChunkFits(iff) || iff.ChunkSize() < 2)
        return false;
    iff.ReadNat16();
    // Two bytes at the front are not an index: a chunk of 14 bytes holds 6 indices.
    const std::size_t count = (iff.ChunkSize() - 2) / 2;
    const std::size_t first = target->m_indices.size();
    target->m_indices.resize(first + count);
    // Taken after the resize, which may move the storage.
    std::uint16_t* out = target->m_indices.data() + first;
    const void* in_file = count != 0 ? iff.ReadInPlace(static_cast<unsigned>(count * 2)) : out;
    if (in_file == nullptr) {
        if (!iff.Read(out, static_cast<unsigned>(count * 2)))
            return false;
        // The indices were read straight into their final place. The loop can work on them there,
        // as it reads each one before writing the same slot.
        in_file = out;
    }
    // One pass that the compiler runs over many indices at once: each is
    // moved past the earlier blocks' vertices, and the largest is checked
    // afterwards.
    const auto* bytes = static_cast<const unsigned char*>(in_file);
    std::uint16_t largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t index;
        // Copied by bytes because the data in the file need not be aligned for 16-bit access.
        std::memcpy(&index, bytes + i * 2, 2);
        // Compares the index as stored, before the shift, since it has to lie within its own
        // block: with a base of 100, index 5 becomes 105 but is checked as 5.
        largest = std::max(largest, index);
        out[i] = static_cast<std::uint16_t>(index + base);
    }
    // The indices are already in the target by now, possibly in an earlier record. That does no
    // harm, as false ends the load before surfaces are made from the records.
    if (largest >= vertex_count)
        return false;
    // A joined block already lives in its earlier record; only a new record is added, and it is
    // moved from here on.
    if (target == &record)
        records.push_back(std::move(record));
    return true;
}

bool KcModel::ReadVertices(KcIFFFile& iff, sSurface& record, unsigned bytes)
{
    const void* in_file = iff.ReadInPlace(bytes);
    // The first block of a record is not copied but pointed at where the file holds it, provided
    // it is aligned for floats. The span is good only as long as the file's memory is, which is
    // why LoadTMO closes the file after the surfaces are made.
    if (in_file != nullptr && record.m_vertex_count == 0 &&
        reinterpret_cast<std::uintptr_t>(in_file) % alignof(float) == 0) {
        record.m_vertices_in_file = std::span(static_cast<const float*>(in_file), bytes / 4);
        return true;
    }
    // Another block joins the record: what stayed in the file comes along.
    record.m_vertices.insert(record.m_vertices.end(), record.m_vertices_in_file.begin(),
                             record.m_vertices_in_file.end());
    // Emptied once copied, or a third block would bring the same vertices in again.
    record.m_vertices_in_file = {};
    const std::size_t before = record.m_vertices.size();
    record.m_vertices.resize(before + bytes / 4);
    if (in_file == nullptr)
        return iff.Read(record.m_vertices.data() + before, bytes);
    std::memcpy(record.m_vertices.data() + before, in_file, bytes);
    return true;
}

bool KcModel::sSurface::SameMaterial(const sSurface& other) const
{
    // Values have to match exactly. The command is not compared, so joined blocks go by the
    // command of the first.
    return m_colour.r == other.m_colour.r && m_colour.g == other.m_colour.g && m_colour.b == other.m_colour.b &&
           m_opacity == other.m_opacity && m_coordinate_set_count == other.m_coordinate_set_count &&
           m_environment_map == other.m_environment_map &&
           m_environment_coordinate_set == other.m_environment_coordinate_set && m_channel == other.m_channel &&
           std::equal(std::begin(m_layers), std::end(m_layers), std::begin(other.m_layers));
}

bool KcModel::ReadTMOMorph(KcIFFFile& iff)
{
    // The frames are read even when the targets stop short.
    ReadMorphTargets(iff);
    return ReadFrames(iff);
}

bool KcModel::ReadMorphTargets(KcIFFFile& iff)
{
    // For files that cannot hand the records out in place; reused by every target.
    std::vector<float> buffer;
    bool more = iff.SeekFirstChunk(id_delt);
    // Each pass of the outer loop gives one target to each surface, from the last surface to the
    // first: with three surfaces the first chunks go to 2, 1 and 0, and the fourth to 2 again.
    // Without surfaces the inner loop would never seek onward, so the count test prevents an
    // endless loop.
    while (more && m_surfaces.Count() != 0) {
        for (unsigned s = m_surfaces.Count(); s-- > 0 && more;) {
            KiSurface* surface = m_surfaces[s];
            const unsigned n = surface->NumVertices();
            // 100 vertices need 8 + 100 * 24 = 2408 bytes; worked out in 64 bits so that a large
            // vertex count cannot wrap.
            const std::uint64_t needed = delta_header_size + static_cast<std::uint64_t>(n) * delta_floats * 4;
            if (iff.ChunkSize() < needed || !ChunkFits(iff))
                return false;
            const void* deltas = ReadDeltas(iff, n, buffer);
            if (deltas == nullptr)
                return false;
            // The records may lie in the buffer, which the next chunk overwrites.
            surface->AddInterleavedMorphTarget(deltas);
            more = iff.SeekNextChunk(id_delt);
        }
    }
    return true;
}

// The chunk's n records after its header, which the caller found in the
// file: where the file holds them, or else read into the buffer.
const void* KcModel::ReadDeltas(KcIFFFile& iff, unsigned n, std::vector<float>& buffer)
{
    std::uint8_t header[delta_header_size];
    // Cannot wrap, as the caller has found the same amount, worked out in 64 bits, to fit the
    // chunk.
    const unsigned bytes = n * delta_floats * 4;
    if (!iff.Read(header, delta_header_size))
        return nullptr;
    if (const void* in_file = iff.ReadInPlace(bytes))
        return in_file;
    // Only ever grows, so a small surface does not shrink it before the next large one.
    buffer.resize(std::max(buffer.size(), static_cast<std::size_t>(n) * delta_floats));
    return iff.Read(buffer.data(), bytes) ? buffer.data() : nullptr;
}

// Each channel's keys gathered in a batch of its own: the file may list them
// in any time order.
void KcModel::ReadFrameKeys(KcIFFFile& iff, std::uint64_t keys)
{
    const unsigned channel_count = m_morph_channels.Count();
    std::vector<std::unique_ptr<KtKeyframeBatch<KcEnvelope>>> batches(channel_count);
    for (std::uint64_t k = 0; k < keys; ++k) {
        // All fields of a key are read before its index is judged, so a key that is skipped still
        // leaves the reader at the start of the next.
        const std::uint32_t index = iff.ReadNat32();
        const KcString name = iff.ReadString();
        const std::uint32_t frame = iff.ReadNat32();
        const bool spline = iff.ReadNat8() != 0;
        const float tension = iff.ReadFloat32(), continuity = iff.ReadFloat32(), bias = iff.ReadFloat32();
        const float value = iff.ReadFloat32();
        // Only channels the header announced: the index cannot size the array.
        if (index >= channel_count)
            continue;
        sMorphChannel& channel = m_morph_channels[index];
        if (!batches[index])
            batches[index] = std::make_unique<KtKeyframeBatch<KcEnvelope>>(channel.m_envelope);
        batches[index]->Add(static_cast<float>(frame) * seconds_per_frame, value, spline, tension, continuity, bias);
        channel.m_envelope.SetExtendMode(EXTEND_REPEAT);
        // The channel's last key names it: the name is made up once, below.
        channel.m_name = name;
    }
}

bool KcModel::ReadFrames(KcIFFFile& iff)
{
    if (!iff.SeekFirstChunk(id_fram))
        return false;
    // ChunkBytesLeft counts from here, so the position has to be noted before the first read.
    const unsigned start = iff.Where();
    const std::uint32_t keys_per_channel = iff.ReadNat32();
    const std::uint32_t channel_count = iff.ReadNat32();
    // A key takes at least 26 bytes, so with 260 bytes left after the two counts there can be 10
    // keys at most, and 2 channels of 6 keys are refused.
    const std::uint64_t keys = static_cast<std::uint64_t>(keys_per_channel) * channel_count;
    // Divided, as the product of two full counts and the key size would wrap.
    if (keys > ChunkBytesLeft(iff, start) / least_key_size)
        return false;
    // Channels without keys have nothing in the chunk to bound their count:
    // the count alone must not size the array.
    if (keys_per_channel == 0)
        return true;
    // Each channel has at least one key by now, so the check on the keys has bounded the channels
    // too.
    m_morph_channels.SetSize(channel_count);
    ReadFrameKeys(iff, keys);
    for (std::uint32_t index = 0; index < channel_count; ++index) {
        // Keys carry their own channel index, so a channel may have received none; it keeps its
        // place in the array without a name.
        sMorphChannel& channel = m_morph_channels[index];
        if (channel.m_envelope.KeyframeCount() == 0)
            continue;
        // A copy, because Format writes to the very string it would be reading. The index keeps
        // channels of the same name apart: "Wing" in channel 3 becomes "wing3".
        const KcString name = channel.m_name;
        channel.m_name.Format("%s%u", name.CString(), index);
        channel.m_name.MakeLowerCase();
    }
    return true;
}
