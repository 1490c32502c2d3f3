/*
 * Steps a particle emitter through frames of 0.1 s and checks how many particles exist, where they
 * are and how they look. The fixture silences the emitter (no rate, no speed), so a test sets the
 * fields it is about, calls Play and steps the player. The frame after Play already emits, and new
 * particles still have age 0 at its end; the expected counts, distances and colours depend on
 * that.
 */
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/HeadlessPlayer.h"

#include <gtest/gtest.h>

using namespace tilvo::engine;

namespace {
class Particles : public ::testing::Test {
protected:
    // The members are already built when this runs. The fixed seed keeps draws from Random the
    // same from run to run.
    void SetUp() override {
        Random::InitState(7);
        object.GetTransform().localPosition = centre;
        fx.ratePerSecond = 0.0f;
        fx.lifetime = 1.0f;
        fx.startSpeed = 0.0f;
    }
    HeadlessPlayer player{0.1f};
    Scene& scene = player.GetScene();
    GameObject& object = scene.CreateObject("fx");
    ParticleSystem& fx = object.AddComponent<ParticleSystem>();
    // Off the origin, so positions that ignored the object's transform would fail the distance
    // checks.
    const Vector3 centre{1, 2, 3};
};
}  // namespace

TEST_F(Particles, NothingHappensUntilPlay) {
    fx.ratePerSecond = 50.0f;
    player.Step(5);
    EXPECT_EQ(fx.ParticleCount(), 0u);
    EXPECT_FALSE(fx.IsPlaying());
}

TEST_F(Particles, PlayEmitsTheBurstInsideTheShapeAndTheyFlyOutwards) {
    fx.burstCount = 40;
    fx.shapeRadius = 0.5f;
    fx.startSpeed = 2.0f;
    fx.startColor = {1, 0, 0, 1};
    fx.Play();
    player.Step();
    ASSERT_EQ(fx.ParticleCount(), 40u);
    for (const Particle& p : fx.Particles()) {
        EXPECT_LE(glm::distance(p.position, centre), 0.5f + 1e-5f);
        EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
        EXPECT_EQ(p.color, fx.startColor);
        EXPECT_EQ(p.age, 0.0f);
    }
    // Three frames at speed 2 add 0.6 to a start distance between 0 and 0.5, hence the bounds 0.6
    // and 1.1. A particle flying inwards would fall short of the lower one.
    player.Step(3);
    for (const Particle& p : fx.Particles()) {
        const float distance = glm::distance(p.position, centre);
        EXPECT_GE(distance, 0.6f - 1e-4f);
        EXPECT_LE(distance, 1.1f + 1e-4f);
        EXPECT_GT(glm::dot(p.position - centre, p.velocity), 0.0f);
    }
}

TEST_F(Particles, RateEmitsPerSecondOfGameTimeAndMaxParticlesCapsIt) {
    struct Case {
        float rate;
        int burst;
        int max;
        int frames;
        std::size_t expected;
    };
    // At 25 per second a frame is worth 2.5 particles, so the fraction must carry over for four
    // frames to give 10. The last two cases reach the cap, one by a burst of 100, the other at 10
    // per frame.
    for (const Case& c : {Case{10, 0, 1000, 5, 5}, Case{25, 0, 1000, 4, 10}, Case{10, 100, 30, 1, 30}, Case{100, 0, 12, 5, 12}}) {
        SCOPED_TRACE(c.rate);
        // Clears the particles of the previous case, which live for 10 s and would be counted
        // again.
        fx.Stop(true);
        fx.ratePerSecond = c.rate;
        fx.burstCount = c.burst;
        fx.maxParticles = c.max;
        fx.lifetime = 10.0f;
        fx.Play();
        player.Step(c.frames);
        EXPECT_EQ(fx.ParticleCount(), c.expected);
    }
}

TEST_F(Particles, LifetimeBlendsTheColourAndThenRemovesTheParticle) {
    fx.burstCount = 3;
    fx.startColor = {1, 0, 0, 1};
    fx.endColor = {0, 0, 1, 0};
    fx.lifetime = 0.4f;
    fx.looping = false;
    fx.Play();
    player.Step();
    // Age 0.2 of 0.4 is halfway: red and alpha fall from 1 to 0.5 while blue rises from 0 to 0.5.
    player.Step(2);
    ASSERT_EQ(fx.ParticleCount(), 3u);
    const Color half = fx.Particles()[0].color;
    EXPECT_NEAR(half.r, 0.5f, 1e-5f);
    EXPECT_NEAR(half.b, 0.5f, 1e-5f);
    EXPECT_NEAR(half.a, 0.5f, 1e-5f);
    player.Step(3);
    EXPECT_EQ(fx.ParticleCount(), 0u);
}

TEST_F(Particles, StopEndsEmissionButLetsParticlesLiveOutTheirLives) {
    fx.ratePerSecond = 10.0f;
    fx.lifetime = 0.5f;
    fx.Play();
    player.Step(3);
    EXPECT_EQ(fx.ParticleCount(), 3u);
    fx.Stop();
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_TRUE(fx.IsAlive());
    std::size_t previous = fx.ParticleCount();
    // The youngest particle appeared in the last frame and has 0.5 s to live, about five frames;
    // the sixth leaves room for rounding.
    for (int frame = 0; frame < 6; ++frame) {
        player.Step();
        EXPECT_LE(fx.ParticleCount(), previous);
        previous = fx.ParticleCount();
    }
    EXPECT_EQ(fx.ParticleCount(), 0u);
    EXPECT_FALSE(fx.IsAlive());

    fx.Play();
    player.Step(2);
    fx.Stop(true);
    EXPECT_EQ(fx.ParticleCount(), 0u);
}

TEST_F(Particles, AOneShotEndsAfterItsDurationAndALoopBurstsEveryCycle) {
    fx.burstCount = 2;
    fx.ratePerSecond = 10.0f;
    fx.duration = 0.5f;
    fx.lifetime = 0.3f;
    fx.looping = false;
    fx.Play();
    player.Step(6);
    EXPECT_FALSE(fx.IsEmitting());
    EXPECT_TRUE(fx.IsPlaying());  // until its last particle dies
    player.Step(3);
    EXPECT_EQ(fx.ParticleCount(), 0u);
    EXPECT_FALSE(fx.IsPlaying());

    fx.looping = true;
    fx.ratePerSecond = 0.0f;
    fx.lifetime = 10.0f;
    fx.Play();
    // Two particles from each of three bursts give 6, as none dies within the 10 s lifetime.
    player.Step(11);  // the first burst, then one at 0.5 s and one at 1.0 s
    EXPECT_EQ(fx.ParticleCount(), 6u);
    EXPECT_TRUE(fx.IsEmitting());
}

TEST_F(Particles, GravityBendsThePathAndAnInactiveObjectFreezes) {
    fx.burstCount = 1;
    fx.gravity = {0, -10, 0};
    fx.Play();
    player.Step();
    // The emitting frame applies no gravity yet, so five frames of -10 for 0.1 s give -5.
    player.Step(5);
    ASSERT_EQ(fx.ParticleCount(), 1u);
    EXPECT_NEAR(fx.Particles()[0].velocity.y, -5.0f, 1e-4f);
    const Vector3 before = fx.Particles()[0].position;
    object.SetActive(false);
    player.Step(5);
    EXPECT_EQ(fx.Particles()[0].position, before);
}
