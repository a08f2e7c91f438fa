/*
 * Loads made .tmo files and checks the surfaces, shader layers, morph targets and channels that
 * the model builds on a recording device. The fixtures are written once for the suite into a
 * temporary folder, which is also a search path of the resource manager. Load() reads a fixture
 * into m_bytes, wraps it in a memory file and loads it into m_model under a name, and the folder
 * in that name decides where textures are looked for. Static switches of the model class change
 * how files load, so the fixture puts them back after each test.
 */
#include "engine/render/Model.h"

#include "engine/resources/DiskFile.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "support/CostTesting.h"
#include "support/GraphicsTesting.h"
#include "support/LWOWriter.h"
#include "support/RecordingGraphicsResources.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef KcGraphicsEngine E;
typedef KiShader::cLayer cLayer;

class ModelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        m_p_folder = new KcTempFolder();
        KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
        // Lies beside the hull texture under the name that the bump mapping test expects to find
        // in the layers.
        m_p_folder->Write("models/ships/hull_bump.bmp", "x");
        m_p_folder->Write("fixtures/made", "");
        // The script has to finish without printing anything; whatever it returns shows up here as
        // the failure text.
        EXPECT_EQ(RunSupportScript("make_tmo.py", "--all '" + m_p_folder->Path("fixtures") + "'"), "");
    }
    static void TearDownTestSuite()
    {
        delete m_p_folder;
        m_p_folder = nullptr;
    }
    // The layer textures stay cached until nothing holds them.
    void TearDown() override
    {
        // The model holds its textures, so it is emptied before the purge, and this happens while
        // the device still exists.
        m_model.Default();
        KcResourceManager::Instance().PurgeUnreferencedResources();
    }
    ~ModelTest() override
    {
        // The switches are static, so a value changed by one test would otherwise decide how the
        // next one loads.
        KcModel::m_shader_quality = 2;
        KcModel::m_optimise_on_load = true;
        KcModel::m_generate_texture_basis = false;
    }

    // Loads a fixture of make_tmo.py as the model of that name.
    bool Load(const std::string& fixture, const char* name = "model:/models/ships/fighter")
    {
        // Kept in a member, so the bytes outlive the file opened on them and a test can use them
        // again after loading.
        m_bytes = m_p_folder->ReadBytes("fixtures/" + fixture + ".tmo");
        EXPECT_FALSE(m_bytes.empty()) << fixture;
        return LoadBytes(name);
    }
    bool LoadBytes(const char* name)
    {
        KcMemoryFile file;
        EXPECT_TRUE(file.Open(m_bytes.data(), KiFile::mode_read, static_cast<unsigned>(m_bytes.size()), false));
        return LoadFrom(file, name);
    }
    bool LoadFrom(KiFile& file, const char* name = "model:/models/ships/fighter")
    {
        // Set before loading, because relative texture names are completed from it:
        // "model:/models/ships/fighter" turns hull into "texture:/models/ships/hull".
        m_model.SetName(name);
        // The result is dropped on purpose, so that an error from an earlier load is not taken for
        // one of this load.
        KDebugLastError();
        return m_model.Load(&file);
    }

    // What the model gave its device, with every morph target weighed in, as
    // bits: a packed colour may read as a NaN.
    std::vector<std::uint32_t> Recorded()
    {
        // Counts are stored as floats too, so one flat list describes the whole model and one
        // comparison covers it.
        std::vector<float> values = {m_model.Radius(), static_cast<float>(m_model.MorphChannels().Count())};
        for (unsigned i = 0; i < m_model.Surfaces().Count(); ++i) {
            KcRecordingSurface& surface = Surface(i);
            values.insert(values.end(),
                          {static_cast<float>(surface.Declaration().Size()),
                           static_cast<float>(surface.NumMorphTargets()), static_cast<float>(Shader(i).NumLayers())});
            values.insert(values.end(), surface.Indices().begin(), surface.Indices().end());
            // Each target gets a weight of its own, 1/2, 1/3, 1/4 and so on, so swapped targets
            // change the result. The weights have to be set before the vertices are read below,
            // since the surface blends them in.
            for (unsigned t = 0; t < surface.NumMorphTargets(); ++t)
                surface.SetMorphTargetWeight(t, 1.0f / static_cast<float>(t + 2));
            values.insert(values.end(), surface.Vertices().begin(), surface.Vertices().end());
        }
        std::vector<std::uint32_t> bits(values.size());
        std::transform(values.begin(), values.end(), bits.begin(),
                       [](float value) { return std::bit_cast<std::uint32_t>(value); });
        return bits;
    }

    // The cast to a reference throws if the surface was not made by the recording device.
    KcRecordingSurface& Surface(unsigned i) { return dynamic_cast<KcRecordingSurface&>(*m_model.Surfaces()[i]); }
    const KiShader& Shader(unsigned i) { return *Surface(i).Shader(); }

    // The operators of a surface's layers in order.
    std::vector<int> Operators(unsigned i)
    {
        std::vector<int> operators;
        for (unsigned l = 0; l < Shader(i).NumLayers(); ++l)
            operators.push_back(Shader(i).Layer(l)->Operator());
        return operators;
    }

    static std::string ImageName(const cLayer& layer)
    {
        const KiTextureImage* image = layer.Texture().Image();
        // A layer without an image reads as an empty name.
        return image ? image->Name().CString() : "";
    }

    static KcTempFolder* m_p_folder;
    // Declared before the model, so the device is destroyed after the surfaces it made.
    KcRecordingDeviceScope m_device;
    KcModel m_model;
    std::string m_bytes;
};

KcTempFolder* ModelTest::m_p_folder = nullptr;

TEST_F(ModelTest, WithoutTheSurfaceFlagTheModelIsEmpty)
{
    // A file without surfaces is valid: the load succeeds, unlike for the damaged files further
    // down.
    EXPECT_TRUE(Load("empty"));
    EXPECT_EQ(m_model.Surfaces().Count(), 0u);
    EXPECT_EQ(m_model.Radius(), 0);
}

TEST_F(ModelTest, OpaqueSurfacesComeFirstInReverseOrderAndTranslucentOnesLast)
{
    ASSERT_TRUE(Load("order"));
    ASSERT_EQ(m_model.Surfaces().Count(), 4u);
    // The first x coordinate marks each block. The opaque blocks at 0, 4 and 6 come out as 6, 4,
    // 0, and the half-transparent one at 2 goes behind them.
    const float first_x[] = {6, 4, 0, 2};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(Surface(i).Vertices()[0], first_x[i]) << i;
    EXPECT_EQ(Shader(3).Opacity(), 0.5f);
    EXPECT_EQ(Surface(0).Stride(), 6u);
    EXPECT_GT(m_model.Radius(), 0);
    // Surface 0 holds the block that lies farthest out, so its radius is that of the whole model.
    EXPECT_EQ(m_model.Radius(), Surface(0).Radius());
}

TEST_F(ModelTest, LayersFollowTheShaderQuality)
{
    struct sCase
    {
        int m_quality;
        std::vector<int> m_reflective;  // the second block: base, reflection and glow textures
        std::vector<int> m_plain;  // the first: a textured base and an untextured reflection
    };
    // Quality 0 keeps one layer, quality 1 adds a second O_A layer where there is a glow texture,
    // and quality 2 puts the environment and reflection layers, O_S and O_M, in front of the base.
    const sCase cases[] = {
        {0, {cLayer::O_A}, {cLayer::O_A}},
        {1, {cLayer::O_A, cLayer::O_A}, {cLayer::O_A}},
        {2, {cLayer::O_S, cLayer::O_M, cLayer::O_A, cLayer::O_A}, {cLayer::O_S, cLayer::O_M, cLayer::O_A}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.m_quality);
        KcModel::m_shader_quality = c.m_quality;
        ASSERT_TRUE(Load("textures"));
        ASSERT_EQ(m_model.Surfaces().Count(), 2u);
        // Opaque surfaces come out in reverse, so the second block of the file is surface 0 and
        // the first is surface 1.
        EXPECT_EQ(Operators(0), c.m_reflective);
        EXPECT_EQ(Operators(1), c.m_plain);
    }
    // At quality 2: names from the folder of the model, the given
    // environment map and the default one.
    const KiShader& reflective = Shader(0);
    // These checks read the model left by the last case of the loop, so quality 2 has to stay last
    // in the table.
    EXPECT_EQ(ImageName(*reflective.Layer(0)), "texture:/images/envmaps/sky");
    // The environment map takes the set after those of the textures: the reflection uses 1, the
    // glow 2 and the map 3. The plain surface has neither of the other two, so its map uses set 1.
    EXPECT_EQ(reflective.Layer(0)->TexCoordSet(), 3u);
    EXPECT_EQ(ImageName(*reflective.Layer(1)), "texture:/models/ships/chrome");
    EXPECT_EQ(reflective.Layer(1)->TexCoordSet(), 1u);
    EXPECT_EQ(ImageName(*reflective.Layer(2)), "texture:/models/ships/hull");
    EXPECT_EQ(reflective.Layer(2)->Flags().Bits(), 2u);
    EXPECT_EQ(ImageName(*reflective.Layer(3)), "texture:/models/ships/glow");
    EXPECT_EQ(reflective.Layer(3)->TexCoordSet(), 2u);
    EXPECT_EQ(reflective.Layer(3)->Flags().Bits(), 1u);
    EXPECT_EQ(Surface(0).Stride(), 12u);

    const KiShader& plain = Shader(1);
    EXPECT_EQ(ImageName(*plain.Layer(0)), "texture:/images/envmaps/steelshiny");
    EXPECT_EQ(plain.Layer(0)->TexCoordSet(), 1u);
    // A reflection without a texture still gets its O_M layer; it has no image and carries its
    // strength in the alpha.
    EXPECT_EQ(plain.Layer(1)->Texture().Image(), nullptr);
    EXPECT_EQ(plain.Layer(1)->Alpha(), 0.75f);
    EXPECT_EQ(plain.Layer(2)->Texture().m_address_u, E::TA_Clamp);
    EXPECT_EQ(plain.Layer(2)->Texture().m_filter, E::TF_Linear);
}

TEST_F(ModelTest, TextureModes)
{
    struct sCase
    {
        unsigned m_mode;
        E::eTextureAddress m_u, m_v;
        E::eTextureFilter m_filter;
    };
    // The low digit picks the addressing for both directions: 3 and 4 clamp, 0 and 5 tile. 0x20
    // turns on linear filtering, 0x100 wraps u and 0x200 wraps v, and wrapping wins over the low
    // digit. So 0x324 is wrap, wrap and linear although its 4 alone would clamp, and 0x103 wraps u
    // while v still clamps.
    const sCase cases[] = {
        {0x0, E::TA_Tile, E::TA_Tile, E::TF_None},     {0x3, E::TA_Clamp, E::TA_Clamp, E::TF_None},
        {0x4, E::TA_Clamp, E::TA_Clamp, E::TF_None},   {0x5, E::TA_Tile, E::TA_Tile, E::TF_None},
        {0x13, E::TA_Clamp, E::TA_Clamp, E::TF_None},  {0x20, E::TA_Tile, E::TA_Tile, E::TF_Linear},
        {0x103, E::TA_Wrap, E::TA_Clamp, E::TF_None},  {0x200, E::TA_Tile, E::TA_Wrap, E::TF_None},
        {0x324, E::TA_Wrap, E::TA_Wrap, E::TF_Linear},
    };
    for (const sCase& c : cases) {
        // A fresh texture for each case, so no setting carries over from the case before.
        E::sTexture texture;
        KcModel::SetTextureMode(c.m_mode, texture);
        EXPECT_EQ(texture.m_address_u, c.m_u) << std::hex << c.m_mode;
        EXPECT_EQ(texture.m_address_v, c.m_v) << std::hex << c.m_mode;
        EXPECT_EQ(texture.m_filter, c.m_filter) << std::hex << c.m_mode;
    }
}

TEST_F(ModelTest, AnUntexturedBaseLayerIsTintedByItsAmount)
{
    ASSERT_TRUE(Load("tint"));
    // Asserted, because the next line reads layer 0 and needs it to exist.
    ASSERT_EQ(Operators(0), std::vector<int>{cLayer::O_A});
    const KcColour& tint = Shader(0).Layer(0)->Tint();
    EXPECT_FLOAT_EQ(tint.r, 0.5f);
    EXPECT_FLOAT_EQ(tint.g, 0.25f);
    EXPECT_FLOAT_EQ(tint.b, 0);
}

TEST_F(ModelTest, OnlyAGlowCommandBindsTheGlowLayerToAChannel)
{
    ASSERT_TRUE(Load("glow"));
    ASSERT_EQ(m_model.Surfaces().Count(), 3u);
    // Three surfaces but a single channel: a glow layer without the command stays unbound.
    ASSERT_EQ(m_model.LayerChannels().Count(), 1u);
    EXPECT_EQ(m_model.LayerChannels()[0].m_name, KcString("thrust"));
    // The first block is last among the opaque surfaces.
    const cLayer* glow = Shader(2).Layer(0);
    // The channel points at the shader's own layer, not at a copy, so a value written through it
    // reaches what is drawn.
    EXPECT_EQ(m_model.LayerChannels()[0].m_p_layer, glow);
    EXPECT_EQ(glow->Flags().Bits(), 1u);
}

TEST_F(ModelTest, IdenticalMaterialsMergeWithOffsetIndices)
{
    ASSERT_TRUE(Load("merge"));
    ASSERT_EQ(m_model.Surfaces().Count(), 1u);
    EXPECT_EQ(Surface(0).NumVertices(), 6u);
    // Both blocks use indices 0, 1, 2. The second one's vertices follow the first one's three, so
    // its indices move up by 3 to 3, 4, 5.
    EXPECT_EQ(Surface(0).Indices(), (std::vector<unsigned short>{0, 1, 2, 3, 4, 5}));

    // With the switch off the same file keeps its two surfaces, so the merge above was the
    // optimiser's work.
    KcModel::m_optimise_on_load = false;
    ASSERT_TRUE(Load("merge"));
    EXPECT_EQ(m_model.Surfaces().Count(), 2u);
}

TEST_F(ModelTest, MorphTargetsGoToTheSurfacesInReverseOrderAndFramesBecomeChannels)
{
    ASSERT_TRUE(Load("merge-morph"));
    // Makes sure that merging is on, so the two surfaces below mean that surfaces with morph
    // targets are kept apart.
    EXPECT_TRUE(KcModel::m_optimise_on_load);
    ASSERT_EQ(m_model.Surfaces().Count(), 2u);
    // Surface 1 is the first block and takes the first DELT (0.5); a target
    // of weight 1 replaces the position.
    const float moved[] = {1.0f, 0.5f};
    for (unsigned i = 0; i < 2; ++i) {
        ASSERT_EQ(Surface(i).NumMorphTargets(), 1u);
        Surface(i).SetMorphTargetWeight(0, 1);
        EXPECT_FLOAT_EQ(Surface(i).Vertices()[0], moved[i]) << i;
    }
    ASSERT_EQ(m_model.MorphChannels().Count(), 1u);
    const KcModel::sMorphChannel& channel = m_model.MorphChannels()[0];
    // The channel's number is added to the name from the file: channel 0 named smile becomes
    // smile0, and blink in channel 1 becomes blink1.
    EXPECT_EQ(channel.m_name, KcString("smile0"));
    EXPECT_EQ(channel.m_envelope.KeyframeCount(), 2u);
    EXPECT_FLOAT_EQ(channel.m_envelope.EndTime(), 2.0f);
    EXPECT_FLOAT_EQ(channel.m_envelope.GetValue(2.0f), 1.0f);
    EXPECT_EQ(channel.m_envelope.ExtendMode(), EXTEND_REPEAT);

    // Of the names a channel's keys carry, the last one names it.
    ASSERT_TRUE(Load("fram-names"));
    ASSERT_EQ(m_model.MorphChannels().Count(), 1u);
    EXPECT_EQ(m_model.MorphChannels()[0].m_name, KcString("grin0"));
}

// Each key once shifted every later one of its channel, so keys in falling
// time order loaded in quadratic time (160,000 took 17 s); they cost about
// what rising ones do now, and give the same channel.
TEST_F(ModelTest, FrameKeysInFallingTimeOrderLoadLikeRisingOnes)
{
    std::string rising = m_p_folder->ReadBytes("fixtures/fram-rising.tmo");
    std::string falling = m_p_folder->ReadBytes("fixtures/fram-falling.tmo");
    KcModel expected;
    // Returns nothing, as ASSERT_TRUE requires of the function it is used in.
    const auto load = [](KcModel& model, std::string& bytes) {
        KcMemoryFile file;
        file.Open(bytes.data(), KiFile::mode_read, static_cast<unsigned>(bytes.size()), false);
        model.SetName("model:/models/ships/wave");
        ASSERT_TRUE(model.Load(&file));
    };
    // Both callbacks load into a model that lives outside them, so they can be run any number of
    // times and the last result stays for the checks below.
    const double ratio = KCostRatio([&] { load(m_model, falling); }, [&] { load(expected, rising); });
    // The bound leaves room for noise in the timing; shifting keys on every insertion would go far
    // beyond it with 10,000 of them.
    EXPECT_LT(ratio, 4.0);
    ASSERT_EQ(m_model.MorphChannels().Count(), 1u);
    const KcEnvelope& loaded = m_model.MorphChannels()[0].m_envelope;
    ASSERT_EQ(loaded.KeyframeCount(), 10000u);
    // Some 308 times are compared exactly: the same keys in the same final order have to give the
    // same arithmetic, whatever order they were read in.
    for (float time = 0; time < 400; time += 1.3f) {
        EXPECT_EQ(loaded.GetValue(time), expected.MorphChannels()[0].m_envelope.GetValue(time)) << time;
    }
}

TEST_F(ModelTest, IncompleteMorphDataKeepsTheGeometry)
{
    ASSERT_TRUE(Load("morph-no-fram"));
    EXPECT_EQ(m_model.Surfaces().Count(), 2u);
    // The targets are kept even though no frame drives them.
    EXPECT_EQ(Surface(0).NumMorphTargets(), 1u);
    EXPECT_EQ(m_model.MorphChannels().Count(), 0u);

    // A DELT too short for its surface ends the targets; the frames still count.
    ASSERT_TRUE(Load("morph-short"));
    EXPECT_EQ(Surface(0).NumMorphTargets(), 0u);
    EXPECT_EQ(m_model.MorphChannels().Count(), 1u);

    // A key of a channel beyond the announced count is skipped.
    ASSERT_TRUE(Load("fram-index"));
    ASSERT_EQ(m_model.MorphChannels().Count(), 2u);
    // The channel whose key was skipped still exists, only without keys, so later channels keep
    // their places and numbers.
    EXPECT_EQ(m_model.MorphChannels()[0].m_envelope.KeyframeCount(), 0u);
    EXPECT_EQ(m_model.MorphChannels()[1].m_name, KcString("blink1"));
    EXPECT_FLOAT_EQ(m_model.MorphChannels()[1].m_envelope.StartTime(), 1.0f);

    // No keys per channel: the channel count (here 2^32 - 1) makes no channels.
    ASSERT_TRUE(Load("fram-no-keys"));
    EXPECT_EQ(Surface(0).NumMorphTargets(), 1u);
    EXPECT_EQ(m_model.MorphChannels().Count(), 0u);
    // Key and channel counts whose product times the key size wraps to 2.
    ASSERT_TRUE(Load("fram-wrapping"));
    // The target is still there: a bad frame chunk costs only the channels.
    EXPECT_EQ(Surface(0).NumMorphTargets(), 1u);
    EXPECT_EQ(m_model.MorphChannels().Count(), 0u);
}

TEST_F(ModelTest, BadFilesFailWithTheModelError)
{
    for (const char* fixture : {"bad-form", "no-ohdr", "no-shdr", "no-vert", "no-indx", "bad-index", "bad-stride",
                                "zero-vertices", "names-past-end", "names-past-end-2"}) {
        SCOPED_TRACE(fixture);
        EXPECT_FALSE(Load(fixture));
        EXPECT_EQ(KDebugLastError(), error_model_bad_file);
        // A fault may be found after other blocks were already read, and even then no surface may
        // be left in the model.
        EXPECT_EQ(m_model.Surfaces().Count(), 0u);
    }
}

// A memory file hands its arrays out in place, used where they are when
// they are aligned for floats and copied when not; a disk file's are read.
// Every way gives the device the same.
TEST_F(ModelTest, ArraysInMemoryAtAnyAlignmentLoadAsReadFromDisk)
{
    // Switched on so that the fixture with a bump texture also takes the path that computes the
    // texture basis from the arrays.
    m_device->SetBumpMapping(true);
    for (const char* fixture :
         {"order", "merge", "merge-morph", "morph-no-fram", "morph-short", "fram-index", "textures", "glow", "bump",
          "morph-glow", "bad-index", "bad-stride", "no-indx", "zero-vertices"}) {
        SCOPED_TRACE(fixture);
        const std::string path = m_p_folder->Path(std::string("fixtures/") + fixture + ".tmo");
        KcDiskFile disk;
        ASSERT_TRUE(disk.Open(path.c_str(), KiFile::mode_read));
        const bool loaded = LoadFrom(disk);
        // Read straight after the load, before anything else can report an error.
        const unsigned error = KDebugLastError();
        const std::vector<std::uint32_t> read = Recorded();
        // Holds for this list because it leaves out the fixture without surfaces, which loads and
        // still has none.
        EXPECT_EQ(loaded, m_model.Surfaces().Count() != 0);

        // Chunks start at even offsets: a shift of two bytes turns every
        // array from aligned to not, or the other way round.
        const std::string bytes = m_p_folder->ReadBytes(std::string("fixtures/") + fixture + ".tmo");
        // The words give a start aligned for floats. Dividing by 4 may drop up to 3 bytes and the
        // shift takes 2 more, so the two extra words are enough: 10 bytes give 4 words, 16 bytes,
        // where 12 are needed.
        std::vector<std::uint32_t> words(bytes.size() / 4 + 2);
        for (const unsigned shift : {0u, 2u}) {
            SCOPED_TRACE(shift);
            char* start = reinterpret_cast<char*>(words.data()) + shift;
            // Copied again for each shift, since the ranges overlap and the second start lies
            // inside the first copy.
            std::memcpy(start, bytes.data(), bytes.size());
            KcMemoryFile file;
            ASSERT_TRUE(file.Open(start, KiFile::mode_read, static_cast<unsigned>(bytes.size()), false));
            EXPECT_EQ(LoadFrom(file), loaded);
            EXPECT_EQ(KDebugLastError(), error);
            EXPECT_EQ(Recorded(), read);
        }
    }
}

TEST_F(ModelTest, BumpMappingAddsBumpLayersAndATextureBasis)
{
    ASSERT_TRUE(Load("bump"));
    EXPECT_EQ(Operators(0), (std::vector<int>{cLayer::O_S, cLayer::O_M, cLayer::O_A}));
    // Without bump mapping on the device, the bump texture adds neither layers nor vertex data.
    EXPECT_EQ(Surface(0).Stride(), 8u);

    m_device->SetBumpMapping(true);
    ASSERT_TRUE(Load("bump"));
    // One O_Bump layer goes before the environment layer and another before the base.
    EXPECT_EQ(Operators(0), (std::vector<int>{cLayer::O_Bump, cLayer::O_S, cLayer::O_M, cLayer::O_Bump, cLayer::O_A}));
    EXPECT_EQ(ImageName(*Shader(0).Layer(0)), "texture:/models/ships/hull_bump");
    // The size is in bytes and the stride in floats: 80 / 4 = 20.
    EXPECT_EQ(Surface(0).Declaration().Size(), 80u);
    ASSERT_EQ(Surface(0).Stride(), 20u);
    // The quad lies in z = 0 with u along x and v along y: by the gradient
    // formula S = (1, 0, 0), T = (0, -1, 0), and S x T = (0, 0, -1) turned
    // towards the normal.
    const std::vector<float>& v = Surface(0).Vertices();
    const float expected[] = {1, 0, 0, 0, -1, 0, 0, 0, 1};
    // Each vertex has 20 floats. The last nine, from index 11, are S, T and the third axis; index
    // 7 holds u, which is 1 at vertices 1 and 2, the right-hand side of the quad.
    for (unsigned vertex = 0; vertex < 4; ++vertex) {
        for (unsigned i = 0; i < 9; ++i)
            EXPECT_NEAR(v[vertex * 20 + 11 + i], expected[i], 1e-6f) << vertex << " " << i;
        EXPECT_EQ(v[vertex * 20 + 7], vertex == 1 || vertex == 2 ? 1.0f : 0.0f);
    }

    KcModel::m_shader_quality = 0;
    ASSERT_TRUE(Load("bump"));
    // At the lowest quality the environment pair goes together with its bump layer, and only the
    // base keeps one.
    EXPECT_EQ(Operators(0), (std::vector<int>{cLayer::O_Bump, cLayer::O_A}));
}

TEST_F(ModelTest, TheBasisLayoutCanBeAskedForWithoutABumpTexture)
{
    KcModel::m_generate_texture_basis = true;
    ASSERT_TRUE(Load("tint"));
    // The device has bump mapping off here, so the wide layout comes from the switch alone.
    EXPECT_EQ(Surface(0).Stride(), 20u);
}

TEST_F(ModelTest, ALightWaveObjectIsNoModel)
{
    // A well-formed object of another format, so the refusal has to come from recognising the file
    // and not from damaged data.
    m_bytes = KcLWOWriter()
                  .Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                  .SurfaceNames({"hull"})
                  .Polygons({{{0, 1, 2}, 1}})
                  .Bytes();
    EXPECT_FALSE(LoadBytes("model:/models/box"));
    EXPECT_EQ(KDebugLastError(), error_model_bad_file);
    EXPECT_EQ(m_model.Surfaces().Count(), 0u);
}

TEST_F(ModelTest, RegisteredForModelRequests)
{
    ASSERT_TRUE(Load("order"));
    // m_bytes still holds the fixture just loaded. Written below the search path, it is what the
    // name "model:/models/box" leads to.
    m_p_folder->WriteBytes("models/box.tmo", m_bytes);
    // The cast gives null if the manager made another kind of resource, which the next line
    // catches.
    KcModel* model = dynamic_cast<KcModel*>(KcResourceManager::Instance().Load("model:/models/box"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Surfaces().Count(), 4u);
    // Takes the model out of the cache before the recording device goes away. The pointer must not
    // be used after this.
    EXPECT_TRUE(KcResourceManager::Instance().PurgeResource("model:/models/box"));
}

}  // namespace
