/*
 * Checks how a particle draw object turns a list of model URLs into a lookup table and picks a
 * model for each particle by its serial number. Draw() writes a template, loads it and hands the
 * object to m_emitter; the tests then call OnDisplay with particles built by hand, so no dynamics
 * object is involved. The recording device keeps the surface draws, and DrawnModels() turns them
 * back into an ordered list of models. The model files are generated once for the suite and copied
 * into each test's own folder.
 */
#include "engine/render/ParticleDrawModel.h"

#include "engine/render/GraphicsEngine.h"
#include "engine/render/Model.h"
#include "support/GraphicsTesting.h"
#include "support/SupportScript.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "ParticleTesting.h"

namespace
{
typedef KcGraphicsEngine E;
typedef KcGenericVector<float> tVector;

// Three models of make_tmo.py under "models/", seen by the shared engine
// from the origin along +z.
class ParticleDrawModelTest : public KcParticleFixture
{
protected:
    static void SetUpTestSuite()
    {
        // Running the script is done once per suite; SetUp() then copies the finished files, so a
        // test works on its own copies.
        m_p_fixtures = new KcTempFolder();
        for (const char* fixture : {"order", "tint", "merge"}) {
            EXPECT_EQ(
                RunSupportScript("make_tmo.py", std::string(fixture) + " '" + m_p_fixtures->Path(fixture) + ".tmo'"),
                "");
        }
    }
    static void TearDownTestSuite()
    {
        delete m_p_fixtures;
        m_p_fixtures = nullptr;
    }
    void SetUp() override
    {
        KcParticleFixture::SetUp();
        // The base SetUp() has to run first, because the copy goes into m_folder. The models must
        // be in place before Draw() loads a template that names them.
        std::filesystem::copy(m_p_fixtures->Path(), m_folder.Path("models"));
        KLookAlongZ(1.0f, 1000.0f);
    }
    void TearDown() override
    {
        // m_emitter is a member and would outlive this call, so its draw object is dropped here,
        // before the base fixture is torn down.
        m_emitter.SetDraw(nullptr);
        KcParticleFixture::TearDown();
    }

    // The emitter holds the returned object, so the reference is good until SetDraw() is called
    // again. Recorded calls are cleared after loading, which leaves just the drawing done by the
    // test.
    KcParticleDrawModel& Draw(const std::string& properties)
    {
        const std::string url = Template("models", "KcParticleDrawModel", properties);
        m_emitter.SetDraw(KiParticleDraw::Create(url.c_str()));
        EXPECT_NE(m_emitter.Draw(), nullptr);
        m_device->Forget();
        return *static_cast<KcParticleDrawModel*>(m_emitter.Draw());
    }
    static KcModel* Model(const char* name)
    {
        return dynamic_cast<KcModel*>(KcResourceManager::Instance().Load(KcString("model:/models/") + name));
    }
    static KcParticleBasic Particle(unsigned serial, const tVector& position)
    {
        // Value initialisation zeroes the remaining fields, angle and velocity included, so a
        // particle is drawn unrotated.
        KcParticleBasic p{};
        p.m_age = 1.0f;
        p.m_position = position;
        p.m_serial = serial;
        return p;
    }
    // The models drawn, in order: each drawing starts with its model's first
    // surface.
    std::vector<KcModel*> DrawnModels(const std::vector<KcModel*>& candidates) const
    {
        std::vector<KcModel*> drawn;
        for (const auto& draw : m_device->SurfaceDraws()) {
            for (KcModel* model : candidates) {
                // A model with several surfaces is counted once, because the match is on its first
                // surface alone.
                if (draw.m_p_surface == model->Surfaces()[0]) {
                    drawn.push_back(model);
                }
            }
        }
        return drawn;
    }

    static KcTempFolder* m_p_fixtures;
    KcRecordingDeviceScope m_device;
    KcParticleEmitter m_emitter;
};

KcTempFolder* ParticleDrawModelTest::m_p_fixtures = nullptr;

TEST_F(ParticleDrawModelTest, ThreeModelsFillATableOfFour)
{
    KcParticleDrawModel& draw = Draw("model_urls[0]=model:/models/order\r\nmodel_urls[1]=model:/models/tint\r\n"
                                     "model_urls[2]=model:/models/merge\r\n");
    KcModel* const order = Model("order");
    KcModel* const tint = Model("tint");
    KcModel* const merge = Model("merge");
    // The table is rounded up to a power of two and the spare slot wraps round to the first model,
    // so slot 3 repeats order. That second slot is also why order has a reference count of 2.
    ASSERT_EQ(draw.Models().size(), 4u);
    EXPECT_EQ(draw.Models()[0].Get(), order);
    EXPECT_EQ(draw.Models()[1].Get(), tint);
    EXPECT_EQ(draw.Models()[2].Get(), merge);
    EXPECT_EQ(draw.Models()[3].Get(), order);
    EXPECT_EQ(order->RefCount(), 2u);
    EXPECT_FLOAT_EQ(draw.Radius(), std::max({order->Radius(), tint->Radius(), merge->Radius()}));
    EXPECT_EQ(draw.RenderOrder(), 11u);

    // The slot is the serial modulo 4: serials 3, 7 and 11 fall in slot 3 (order), 1 in slot 1
    // (tint) and 6 in slot 2 (merge).
    const KcParticleBasic particles[] = {Particle(3, {0, 0, 50}), Particle(7, {0, 0, 50}), Particle(11, {0, 0, 50}),
                                         Particle(1, {0, 0, 50}), Particle(6, {0, 0, 50})};
    draw.OnDisplay(particles, 5);
    EXPECT_EQ(DrawnModels({order, tint, merge}), (std::vector<KcModel*>{order, order, order, tint, merge}));
}

TEST_F(ParticleDrawModelTest, ScaleDoublesTheSizeAndTheRadius)
{
    KcParticleDrawModel& draw = Draw("model_urls[0]=model:/models/tint\r\nscale=2\r\n");
    KcModel* const tint = Model("tint");
    ASSERT_EQ(draw.Models().size(), 1u);
    EXPECT_FLOAT_EQ(draw.Radius(), 2.0f * tint->Radius());
    const KcParticleBasic particle = Particle(8, {1, 2, 30});
    draw.OnDisplay(&particle, 1);
    EXPECT_EQ(DrawnModels({tint}), std::vector<KcModel*>{tint});
    // The matrix of the last model drawn is still set in the engine. The scale is on the diagonal
    // and the particle's position is in the fourth row, not multiplied by the scale.
    const E::tMatrix& placed = E::Instance().LocalToWorld();
    EXPECT_EQ(placed.m00, 2.0f);
    EXPECT_EQ(placed.m11, 2.0f);
    EXPECT_EQ(placed.m22, 2.0f);
    EXPECT_EQ(placed.m01, 0.0f);
    EXPECT_EQ(placed.m30, 1.0f);
    EXPECT_EQ(placed.m31, 2.0f);
    EXPECT_EQ(placed.m32, 30.0f);
}

TEST_F(ParticleDrawModelTest, NothingToDrawWithoutModels)
{
    KcParticleDrawModel& draw = Draw("");
    // An empty list still gives a table of one slot, holding null, so a serial can be looked up
    // without a special case.
    ASSERT_EQ(draw.Models().size(), 1u);
    EXPECT_EQ(draw.Models()[0].Get(), nullptr);
    EXPECT_EQ(draw.Radius(), 0.0f);
    const KcParticleBasic particle = Particle(0, {0, 0, 50});
    draw.OnDisplay(&particle, 1);
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
}

TEST_F(ParticleDrawModelTest, ASlotThatIsNoModelDrawsNothing)
{
    Template("other", "KcParticleEmitter");
    KcParticleDrawModel& draw = Draw("model_urls[0]=ini:/particles/other\r\nmodel_urls[1]=model:/models/tint\r\n");
    // The slot of the wrong kind stays in the table as null instead of being closed up, so serial
    // 0 draws nothing and serial 1 still finds tint.
    ASSERT_EQ(draw.Models().size(), 2u);
    EXPECT_EQ(draw.Models()[0].Get(), nullptr);
    const KcParticleBasic particles[] = {Particle(0, {0, 0, 50}), Particle(1, {0, 0, 50})};
    draw.OnDisplay(particles, 2);
    EXPECT_EQ(DrawnModels({Model("tint")}), std::vector<KcModel*>{Model("tint")});
}

TEST_F(ParticleDrawModelTest, ParticlesOutsideTheViewAreSkipped)
{
    KcParticleDrawModel& draw = Draw("model_urls[0]=model:/models/tint\r\n");
    // The camera looks along +z from the origin, so z = -50 is behind it, and z = 2000 is past the
    // 1000 given to KLookAlongZ().
    const KcParticleBasic particles[] = {Particle(0, {0, 0, -50}), Particle(0, {0, 0, 2000})};
    draw.OnDisplay(particles, 2);
    EXPECT_TRUE(m_device->SurfaceDraws().empty());
}

TEST_F(ParticleDrawModelTest, ACopyKeepsTheModelsButNotTheURLs)
{
    KcParticleDrawModel& draw = Draw("model_urls[0]=model:/models/tint\r\nscale=3\r\n");
    std::unique_ptr<KcParticleDrawModel> copy(draw.Clone());
    EXPECT_EQ(copy->Models().size(), 1u);
    EXPECT_EQ(copy->Models()[0].Get(), Model("tint"));
    EXPECT_EQ(copy->Radius(), draw.Radius());
    // One reference comes from the original's table and one from the copy's.
    EXPECT_EQ(Model("tint")->RefCount(), 2u);
    // This call rebuilds the table from the URL list. The copy's list is empty, so the model it
    // shared is replaced by null.
    copy->OnPropertiesChanged();  // no URLs of its own
    EXPECT_EQ(copy->Models()[0].Get(), nullptr);
}

}  // namespace
