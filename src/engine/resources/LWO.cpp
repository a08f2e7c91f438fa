#include "engine/resources/LWO.h"

#include <algorithm>
#include <climits>

#include "engine/resources/IFFFile.h"

namespace
{
const std::uint32_t form_lwob = KcIFFFile::MakeID("LWOB");
const std::uint32_t chunk_pnts = KcIFFFile::MakeID("PNTS");
const std::uint32_t chunk_srfs = KcIFFFile::MakeID("SRFS");
const std::uint32_t chunk_pols = KcIFFFile::MakeID("POLS");
const std::uint32_t chunk_surf = KcIFFFile::MakeID("SURF");

const unsigned point_size = 12;
const unsigned sub_chunk_header_size = 6;

// Sub-chunk ids are read as big-endian numbers, unlike chunk ids.
constexpr std::uint32_t SubChunkID(const char (&c)[5])
{
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
           std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

// n for the ids "TFPn" and "TIPn" (prefix given as the id with n = 0), with n
// a digit; -1 for any other id.
int ParameterIndex(std::uint32_t id, std::uint32_t prefix)
{
    const unsigned digit = id & 0xFF;
    if ((id & 0xFFFFFF00) != (prefix & 0xFFFFFF00) || digit < '0' || digit > '9') {
        return -1;
    }
    return static_cast<int>(digit - '0');
}

const std::uint32_t float_parameter = SubChunkID("TFP0");
const std::uint32_t integer_parameter = SubChunkID("TIP0");

// The chunk's data that the file really holds: a size field may claim more,
// and nothing is sized from it beyond what can be read.
unsigned ChunkDataLimit(const KcIFFFile& iff)
{
    const unsigned where = iff.Where();
    const unsigned size = iff.Size();
    return std::min(iff.ChunkSize(), size > where ? size - where : 0u);
}

bool SeekToPosition(KcIFFFile& iff, unsigned position)
{
    return position <= INT_MAX && iff.Seek(static_cast<int>(position), KiFile::FromStart);
}

void Skip(KcIFFFile& iff, unsigned count)
{
    iff.Seek(static_cast<int>(count), KiFile::FromCurrent);
}

// Only polygons that lie wholly inside the chunk are counted, so the array is
// never sized beyond what the bytes can hold.
unsigned CountPolygons(KcIFFFile& iff, unsigned limit)
{
    unsigned count = 0;
    std::uint64_t used = 0;
    while (limit - used >= 2) {
        const std::uint64_t record = 2 * std::uint64_t(iff.ReadNat16()) + 4;
        if (record > limit - used) {
            break;
        }
        used += record;
        ++count;
        Skip(iff, static_cast<unsigned>(record - 2));
    }
    return count;
}

// Calls field on each value a surface sub-chunk holds, in file order; false
// when the id is not a surface sub-chunk. Surface may be const, for saving.
template<class Surface, class Field>
bool VisitSurfaceField(std::uint32_t id, Surface& s, Field& field)
{
    switch (id) {
    case SubChunkID("COLR"): field(s.m_colour); return true;
    case SubChunkID("FLAG"): field(s.m_flags); return true;
    case SubChunkID("LUMI"): field(s.m_luminosity); return true;
    case SubChunkID("DIFF"): field(s.m_diffuse); return true;
    case SubChunkID("SPEC"): field(s.m_specular); return true;
    case SubChunkID("REFL"): field(s.m_reflection); return true;
    case SubChunkID("TRAN"): field(s.m_transparency); return true;
    case SubChunkID("VLUM"): field(s.m_real_luminosity); return true;
    case SubChunkID("VDIF"): field(s.m_real_diffuse); return true;
    case SubChunkID("VSPC"): field(s.m_real_specular); return true;
    case SubChunkID("VRFL"): field(s.m_real_reflection); return true;
    case SubChunkID("VTRN"): field(s.m_real_transparency); return true;
    case SubChunkID("GLOS"): field(s.m_glossiness); return true;
    case SubChunkID("RFLT"): field(s.m_reflection_mode); return true;
    case SubChunkID("RIMG"): field(s.m_reflection_image); return true;
    case SubChunkID("RSAN"): field(s.m_reflection_seam_angle); return true;
    case SubChunkID("RIND"): field(s.m_refractive_index); return true;
    case SubChunkID("EDGE"): field(s.m_edge_transparency); return true;
    case SubChunkID("SMAN"): field(s.m_smoothing_angle); return true;
    case SubChunkID("ALPH"):
        field(s.m_alpha_mode);
        field(s.m_alpha_value);
        return true;
    default: return false;
    }
}

// As VisitSurfaceField, for the sub-chunks that set a texture's fields (the
// numbered parameters aside).
template<class Texture, class Field>
bool VisitTextureField(std::uint32_t id, Texture& t, Field& field)
{
    switch (id) {
    case SubChunkID("TFLG"): field(t.m_flags); return true;
    case SubChunkID("TSIZ"): field(t.m_size); return true;
    case SubChunkID("TCTR"): field(t.m_centre); return true;
    case SubChunkID("TFAL"): field(t.m_falloff); return true;
    case SubChunkID("TVEL"): field(t.m_velocity); return true;
    case SubChunkID("TREF"): field(t.m_reference_object); return true;
    case SubChunkID("TCLR"): field(t.m_colour); return true;
    case SubChunkID("TVAL"): field(t.m_value); return true;
    case SubChunkID("TAMP"): field(t.m_amplitude); return true;
    case SubChunkID("TSP0"): field(t.m_special_parameters[0]); return true;
    case SubChunkID("TSP1"): field(t.m_special_parameters[1]); return true;
    case SubChunkID("TSP2"): field(t.m_special_parameters[2]); return true;
    case SubChunkID("TFRQ"): field(t.m_frequency); return true;
    case SubChunkID("TIMG"): field(t.m_image); return true;
    case SubChunkID("TALP"): field(t.m_alpha_image); return true;
    case SubChunkID("TWRP"):
        field(t.m_wrap_width);
        field(t.m_wrap_height);
        return true;
    case SubChunkID("TAAS"): field(t.m_antialiasing_strength); return true;
    case SubChunkID("TOPC"): field(t.m_opacity); return true;
    default: return false;
    }
}

// A field visitor that only asks whether a sub-chunk has data.
struct cNoField
{
    template<class T>
    void operator()(const T&) const
    {}
};
}  // namespace

// Reads one field in its file layout. The 32-bit fields of textures are
// stored as 16 bits; colours carry a fourth byte that is dropped.
class KcLWO::cFieldReader
{
public:
    explicit cFieldReader(KcIFFFile& iff) : m_iff(iff) {}

    void operator()(sColour& colour)
    {
        colour.m_red = m_iff.ReadNat8();
        colour.m_green = m_iff.ReadNat8();
        colour.m_blue = m_iff.ReadNat8();
        m_iff.ReadNat8();
    }
    void operator()(std::uint16_t& value) { value = m_iff.ReadNat16(); }
    void operator()(std::int16_t& value) { value = m_iff.ReadInt16(); }
    void operator()(std::uint32_t& value) { value = m_iff.ReadNat16(); }
    void operator()(float& value) { value = m_iff.ReadFloat32(); }
    void operator()(KcGenericVector<float>& value)
    {
        value.x = m_iff.ReadFloat32();
        value.y = m_iff.ReadFloat32();
        value.z = m_iff.ReadFloat32();
    }
    void operator()(KcString& value) { value = KcLWO::ReadString(m_iff); }

private:
    KcIFFFile& m_iff;
};

// Writes one field in the layout cFieldReader reads.
class KcLWO::cFieldWriter
{
public:
    explicit cFieldWriter(KcIFFFile& iff) : m_iff(iff) {}

    void operator()(const sColour& colour)
    {
        m_iff.WriteNat8(colour.m_red);
        m_iff.WriteNat8(colour.m_green);
        m_iff.WriteNat8(colour.m_blue);
        m_iff.WriteNat8(0);
    }
    void operator()(std::uint16_t value) { m_iff.WriteNat16(value); }
    void operator()(std::int16_t value) { m_iff.WriteInt16(value); }
    void operator()(std::uint32_t value) { m_iff.WriteNat16(static_cast<std::uint16_t>(value)); }
    void operator()(float value) { m_iff.WriteFloat32(value); }
    void operator()(const KcGenericVector<float>& value)
    {
        m_iff.WriteFloat32(value.x);
        m_iff.WriteFloat32(value.y);
        m_iff.WriteFloat32(value.z);
    }
    void operator()(const KcString& value) { KcLWO::WriteString(m_iff, value); }

private:
    KcIFFFile& m_iff;
};

// Reads the sub-chunks of one SURF chunk into a new surface.
class KcLWO::cSurfaceLoader
{
public:
    cSurfaceLoader(KcIFFFile& iff, sSurface& surface)
        : m_iff(iff), m_surface(surface), m_reader(iff), m_floats_taken(0), m_integers_taken(0)
    {}

    // The walk ends when the header sizes add up to the chunk's data, which
    // the file holds: every step counts at least a header.
    void Load(unsigned limit)
    {
        const unsigned start = m_iff.Where();
        m_surface.m_name = KcLWO::ReadString(m_iff);
        std::uint64_t used = m_iff.Where() - start;
        while (used < limit) {
            sSubChunk header;
            header.m_id = m_iff.ReadNat32();
            header.m_size = m_iff.ReadNat16();
            m_surface.m_sub_chunks.Add(header);
            LoadSubChunk(header);
            unsigned size = header.m_size;
            if (size % 2 != 0) {
                SkipPadByte();
                ++size;
            }
            used += size + sub_chunk_header_size;
        }
    }

private:
    void LoadSubChunk(const sSubChunk& header)
    {
        const std::uint32_t id = header.m_id;
        if (GetTextureTypeFromChunk(id) != TextureNone) {
            StartTexture(id);
            return;
        }
        if (LoadParameter(header)) {
            return;
        }
        sTexture* texture = CurrentTexture();
        if (!VisitSurfaceField(id, m_surface, m_reader) && !(texture && VisitTextureField(id, *texture, m_reader))) {
            Skip(m_iff, header.m_size);
        }
    }

    void StartTexture(std::uint32_t id)
    {
        m_surface.m_textures.Add(sTexture());
        sTexture& texture = *CurrentTexture();
        texture.m_type = GetTextureTypeFromChunk(id);
        texture.m_kind = KcLWO::ReadString(m_iff);
        texture.m_float_parameters.Add(1.0f);
        texture.m_float_parameters.Add(1.0f);
        texture.m_wrap_width = 2;
        texture.m_wrap_height = 2;
        m_floats_taken = 0;
        m_integers_taken = 0;
    }

    // True for a TFPn or TIPn sub-chunk, taken only when n counts the ones of
    // its kind taken so far for the current texture, skipped otherwise.
    bool LoadParameter(const sSubChunk& header)
    {
        const int float_index = ParameterIndex(header.m_id, float_parameter);
        const int integer_index = ParameterIndex(header.m_id, integer_parameter);
        if (float_index < 0 && integer_index < 0) {
            return false;
        }
        sTexture* texture = CurrentTexture();
        const bool is_float = float_index >= 0;
        unsigned& taken = is_float ? m_floats_taken : m_integers_taken;
        const unsigned index = static_cast<unsigned>(is_float ? float_index : integer_index);
        if (!texture || index != taken) {
            Skip(m_iff, header.m_size);
            return true;
        }
        ++taken;
        if (is_float) {
            m_reader(texture->m_float_parameters[index]);
        } else {
            m_reader(texture->m_integer_parameters[index]);
        }
        return true;
    }

    // Writers of odd sizes may or may not pad: a nonzero byte is data.
    void SkipPadByte()
    {
        if (m_iff.ReadNat8() != 0) {
            m_iff.Seek(-1, KiFile::FromCurrent);
        }
    }

    sTexture* CurrentTexture()
    {
        const unsigned count = m_surface.m_textures.Count();
        return count ? &m_surface.m_textures[count - 1] : nullptr;
    }

    KcIFFFile& m_iff;
    sSurface& m_surface;
    cFieldReader m_reader;
    unsigned m_floats_taken;
    unsigned m_integers_taken;
};

// Replays a surface's recorded sub-chunk list with its current values.
class KcLWO::cSurfaceSaver
{
public:
    cSurfaceSaver(KcIFFFile& iff, const sSurface& surface)
        : m_iff(iff), m_surface(surface), m_writer(iff), m_textures_started(0)
    {}

    // An entry whose data is not held (an unknown id, a texture value with no
    // texture to take it from, a parameter that was not kept) is left out, so
    // that every header written is followed by its data.
    void Save(const sSubChunk& entry)
    {
        if (GetTextureTypeFromChunk(entry.m_id) != TextureNone) {
            ++m_textures_started;
        }
        cNoField no_field;
        if (!VisitData(entry.m_id, no_field)) {
            return;
        }
        m_iff.WriteNat32(entry.m_id);
        m_iff.WriteNat16(entry.m_size);
        VisitData(entry.m_id, m_writer);
        if (entry.m_size % 2 != 0) {
            m_iff.WriteNat8(0);
        }
    }

private:
    template<class Field>
    bool VisitData(std::uint32_t id, Field& field) const
    {
        const sTexture* texture = CurrentTexture();
        if (GetTextureTypeFromChunk(id) != TextureNone) {
            if (texture) {
                field(texture->m_kind);
            }
            return texture != nullptr;
        }
        if (VisitSurfaceField(id, m_surface, field)) {
            return true;
        }
        return texture && (VisitParameter(id, *texture, field) || VisitTextureField(id, *texture, field));
    }

    template<class Field>
    static bool VisitParameter(std::uint32_t id, const sTexture& texture, Field& field)
    {
        const int float_index = ParameterIndex(id, float_parameter);
        if (float_index >= 0 && unsigned(float_index) < texture.m_float_parameters.Count()) {
            field(texture.m_float_parameters[unsigned(float_index)]);
            return true;
        }
        const int integer_index = ParameterIndex(id, integer_parameter);
        if (integer_index >= 0 && unsigned(integer_index) < texture.m_integer_parameters.Count()) {
            field(texture.m_integer_parameters[unsigned(integer_index)]);
            return true;
        }
        return false;
    }

    const sTexture* CurrentTexture() const
    {
        const KcArray<sTexture>& textures = m_surface.m_textures;
        const unsigned index = m_textures_started - 1;
        return m_textures_started > 0 && index < textures.Count() ? &textures[index] : nullptr;
    }

    KcIFFFile& m_iff;
    const sSurface& m_surface;
    cFieldWriter m_writer;
    unsigned m_textures_started;
};

KcLWO::KcLWO() = default;

KcLWO::~KcLWO() = default;

bool KcLWO::LoadLWO(KiFile& file)
{
    // Opening a form on a file being written would write a header into it.
    if (!file.IsReading()) {
        return false;
    }
    KcIFFFile iff(&file);
    file.Seek(0, KiFile::FromStart);
    iff.Open(0);
    const bool is_lwob = iff.IsOpen() && iff.Format() == form_lwob;
    if (is_lwob) {
        LoadLWO_PNTS(iff);
        LoadLWO_SRFS(iff);
        LoadLWO_POLS(iff);
        LoadLWO_SURF(iff);
    }
    if (iff.IsOpen()) {
        iff.Close();
    }
    return is_lwob;
}

void KcLWO::LoadLWO_PNTS(KcIFFFile& iff)
{
    m_points.Clear(true);
    if (!iff.SeekFirstChunk(chunk_pnts)) {
        return;
    }
    const unsigned count = ChunkDataLimit(iff) / point_size;
    m_points.SetSize(count);
    for (unsigned i = 0; i < count; ++i) {
        KcGenericVector<float>& point = m_points[i];
        point.x = iff.ReadFloat32();
        point.y = iff.ReadFloat32();
        point.z = iff.ReadFloat32();
    }
}

void KcLWO::LoadLWO_SRFS(KcIFFFile& iff)
{
    m_surface_names.Clear(true);
    if (!iff.SeekFirstChunk(chunk_srfs)) {
        return;
    }
    const unsigned start = iff.Where();
    const unsigned limit = ChunkDataLimit(iff);
    unsigned where = start;
    while (where - start < limit) {
        m_surface_names.Add(ReadString(iff));
        // A file that stops giving bytes must not hold the loop.
        const unsigned next = iff.Where();
        if (next == where) {
            break;
        }
        where = next;
    }
}

void KcLWO::LoadLWO_POLS(KcIFFFile& iff)
{
    m_polygons.Clear(true);
    if (!iff.SeekFirstChunk(chunk_pols)) {
        return;
    }
    const unsigned start = iff.Where();
    const unsigned count = CountPolygons(iff, ChunkDataLimit(iff));
    if (!SeekToPosition(iff, start)) {
        return;
    }
    m_polygons.SetSize(count);
    for (unsigned i = 0; i < count; ++i) {
        ReadPolygon(iff, m_polygons[i]);
    }
}

// Indices past the points are dropped here, so that no user of the polygons
// ever reads outside the points array.
void KcLWO::ReadPolygon(KcIFFFile& iff, sPolygon& polygon)
{
    const unsigned count = iff.ReadNat16();
    const unsigned points = m_points.Count();
    polygon.m_vertices.SetCapacity(count);
    for (unsigned i = 0; i < count; ++i) {
        const std::uint16_t index = iff.ReadNat16();
        if (index < points) {
            polygon.m_vertices.Add(index);
        }
    }
    polygon.m_vertex_count = static_cast<std::uint16_t>(polygon.m_vertices.Count());
    polygon.m_surface = iff.ReadInt16();
}

void KcLWO::LoadLWO_SURF(KcIFFFile& iff)
{
    m_surfaces.Clear(true);
    for (bool found = iff.SeekFirstChunk(chunk_surf); found; found = iff.SeekNextChunk(chunk_surf)) {
        const unsigned limit = ChunkDataLimit(iff);
        m_surfaces.Add(sSurface());
        cSurfaceLoader(iff, m_surfaces[m_surfaces.Count() - 1]).Load(limit);
    }
}

bool KcLWO::SaveLWO(KiFile& file)
{
    // Opening a form on a file being read would read instead of write.
    if (!file.IsWriting()) {
        return false;
    }
    KcIFFFile iff(&file);
    if (!iff.Open(form_lwob)) {
        return false;
    }
    SaveLWO_PNTS(iff);
    SaveLWO_SRFS(iff);
    SaveLWO_POLS(iff);
    SaveLWO_SURF(iff);
    iff.Close();
    return true;
}

void KcLWO::SaveLWO_PNTS(KcIFFFile& iff)
{
    const KcArray<KcGenericVector<float>>& points = m_points;
    if (points.Count() == 0) {
        return;
    }
    iff.WriteChunkStart(chunk_pnts);
    for (unsigned i = 0; i < points.Count(); ++i) {
        iff.WriteFloat32(points[i].x);
        iff.WriteFloat32(points[i].y);
        iff.WriteFloat32(points[i].z);
    }
    iff.WriteChunkEnd();
}

void KcLWO::SaveLWO_SRFS(KcIFFFile& iff)
{
    const KcArray<KcString>& names = m_surface_names;
    if (names.Count() == 0) {
        return;
    }
    iff.WriteChunkStart(chunk_srfs);
    for (unsigned i = 0; i < names.Count(); ++i) {
        WriteString(iff, names[i]);
    }
    iff.WriteChunkEnd();
}

// A vertex count above the indices held would write indices that do not
// exist; only the held ones are written, under their own count.
void KcLWO::SaveLWO_POLS(KcIFFFile& iff)
{
    const KcArray<sPolygon>& polygons = m_polygons;
    if (polygons.Count() == 0) {
        return;
    }
    iff.WriteChunkStart(chunk_pols);
    for (unsigned i = 0; i < polygons.Count(); ++i) {
        const sPolygon& polygon = polygons[i];
        const unsigned count = std::min<unsigned>(polygon.m_vertex_count, polygon.m_vertices.Count());
        iff.WriteNat16(static_cast<std::uint16_t>(count));
        for (unsigned v = 0; v < count; ++v) {
            iff.WriteNat16(polygon.m_vertices[v]);
        }
        iff.WriteInt16(polygon.m_surface);
    }
    iff.WriteChunkEnd();
}

void KcLWO::SaveLWO_SURF(KcIFFFile& iff)
{
    const KcArray<sSurface>& surfaces = m_surfaces;
    for (unsigned i = 0; i < surfaces.Count(); ++i) {
        const sSurface& surface = surfaces[i];
        iff.WriteChunkStart(chunk_surf);
        WriteString(iff, surface.m_name);
        cSurfaceSaver saver(iff, surface);
        for (unsigned s = 0; s < surface.m_sub_chunks.Count(); ++s) {
            saver.Save(surface.m_sub_chunks[s]);
        }
        iff.WriteChunkEnd();
    }
}

// The pad byte follows from the bytes the string took, not from the length
// kept: a string cut to the IFF limit still took all of its bytes.
KcString KcLWO::ReadString(KcIFFFile& iff)
{
    const unsigned start = iff.Where();
    const KcString text = iff.ReadString();
    if ((iff.Where() - start) % 2 != 0) {
        iff.ReadNat8();
    }
    return text;
}

void KcLWO::WriteString(KcIFFFile& iff, const KcString& text)
{
    iff.WriteString(text);
    if (text.Length() % 2 == 0) {
        iff.WriteNat8(0);
    }
}

KcLWO::eTextureType KcLWO::GetTextureTypeFromChunk(unsigned id)
{
    switch (id) {
    case SubChunkID("CTEX"): return TextureColour;
    case SubChunkID("DTEX"): return TextureDiffuse;
    case SubChunkID("STEX"): return TextureSpecular;
    case SubChunkID("RTEX"): return TextureReflection;
    case SubChunkID("TTEX"): return TextureTransparency;
    case SubChunkID("LTEX"): return TextureLuminosity;
    case SubChunkID("BTEX"): return TextureBump;
    default: return TextureNone;
    }
}
