// A headless scene at 0.1 s frames with a tween manager and one object to animate.
#pragma once

#include "engine/scene/HeadlessPlayer.h"
#include "engine/tween/Tweens.h"

#include <gtest/gtest.h>

namespace tilvo::engine::test {

class TweenFixture : public ::testing::Test {
protected:
    HeadlessPlayer player{0.1f};
    Scene& scene = player.GetScene();
    TweenManager tweens{scene};
    GameObject& object = scene.CreateObject("object");
    Transform& transform = object.GetTransform();

    float value = 0.0f;
    TweenPtr FloatTo(float end, float duration) {
        return Tweens::To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
};

}  // namespace tilvo::engine::test
