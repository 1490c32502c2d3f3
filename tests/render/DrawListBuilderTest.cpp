#include "app/BoardTemplates.h"
#include "app/PieceLocator.h"
#include "app/QuickStart.h"
#include "board/PieceHelper.h"
#include "engine/runtime/EngineRuntime.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"
#include "engine/core/Screen.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/gfx/DrawListBuilder.h"
#include "engine/gfx/NullRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

using namespace tilvo::engine;
using tilvo::PieceHelper;

namespace {
GameObject& Piece(Scene& scene, const MeshPtr& mesh, const MaterialPtr& material, Vector3 at) {
    GameObject& o = scene.CreateObject("piece");
    o.GetTransform().localPosition = at;
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.SetSharedMaterial(material);
    return o;
}
}  // namespace

TEST(DrawListBuilderTest, PiecesSharingAMeshAreOneBatchWithTheirOwnTransitionAndPicture) {
    HeadlessPlayer player;
    Scene& scene = player.GetScene();
    scene.CreateObject("cam").AddComponent<Camera>();
    const MeshPtr mesh = Mesh::Box({1, 1, 0.1f});
    auto material = std::make_shared<Material>(PieceHelper::Shader);
    auto red = Texture::SolidColor("red", 255, 0, 0);
    auto blue = Texture::SolidColor("blue", 0, 0, 255);
    GameObject& a = Piece(scene, mesh, material, {0, 0, 0});
    GameObject& b = Piece(scene, mesh, material, {2, 0, 0});
    GameObject& c = Piece(scene, mesh, material, {4, 0, 0});
    a.GetComponent<MeshRenderer>()->GetMaterial().SetTexture(PieceHelper::DestinationTexture, red);
    a.GetComponent<MeshRenderer>()->GetMaterial().SetFloat(PieceHelper::Transition, 0.25f);
    b.GetComponent<MeshRenderer>()->GetMaterial().SetTexture(PieceHelper::DestinationTexture, blue);
    c.GetComponent<MeshRenderer>()->GetMaterial().SetTexture(PieceHelper::DestinationTexture, red);
    GameObject& hidden = Piece(scene, mesh, material, {6, 0, 0});
    hidden.SetActive(false);
    player.Step();

    DrawListBuilder builder(PieceHelper::MaterialKeys());
    const DrawList& list = builder.Build(scene, {800, 600});
    ASSERT_EQ(list.cameras.size(), 1u);
    ASSERT_EQ(list.batches.size(), 1u);
    const MeshBatch& batch = list.batches[0];
    EXPECT_EQ(batch.shader, ShaderKind::Piece);
    ASSERT_EQ(batch.instances.size(), 3u) << "the inactive piece is not drawn";
    EXPECT_EQ(batch.pictures.size(), 2u) << "a picture used twice is one layer";
    EXPECT_FLOAT_EQ(batch.instances[0].params.x, 0.25f);
    EXPECT_FLOAT_EQ(batch.instances[1].params.x, 0.0f) << "one piece's Transition never shows on another";
    EXPECT_EQ(batch.pictures[static_cast<std::size_t>(batch.instances[0].params.y)], red);
    EXPECT_EQ(batch.pictures[static_cast<std::size_t>(batch.instances[1].params.y)], blue);
    EXPECT_EQ(batch.instances[0].params.y, batch.instances[2].params.y);
    EXPECT_FLOAT_EQ(batch.instances[1].model[3].x, 2.0f);
}

TEST(DrawListBuilderTest, OnlyTheMaterialTheBuilderIsToldOfDrawsAsAPieceReadingTheNamedProperties) {
    HeadlessPlayer player;
    Scene& scene = player.GetScene();
    scene.CreateObject("cam").AddComponent<Camera>();
    const MeshPtr mesh = Mesh::Box({1, 1, 0.1f});
    auto tile = std::make_shared<Material>("Tile");
    tile->SetFloat("Blend", 0.5f);
    tile->SetTexture("Face", Texture::SolidColor("red", 255, 0, 0));
    auto game = std::make_shared<Material>(PieceHelper::Shader);  // the game's names, not told to this builder
    game->SetFloat(PieceHelper::Transition, 1.0f);
    Piece(scene, mesh, tile, {0, 0, 0});
    Piece(scene, mesh, game, {2, 0, 0});
    player.Step();

    DrawListBuilder builder({"Tile", "Blend", "Face"});
    const DrawList& list = builder.Build(scene, {800, 600});
    ASSERT_EQ(list.batches.size(), 2u);
    const auto kind = [&](ShaderKind k) { return std::find_if(list.batches.begin(), list.batches.end(), [k](const MeshBatch& b) { return b.shader == k; }); };
    const auto piece = kind(ShaderKind::Piece);
    ASSERT_NE(piece, list.batches.end());
    ASSERT_EQ(piece->instances.size(), 1u);
    EXPECT_FLOAT_EQ(piece->instances[0].params.x, 0.5f);
    EXPECT_EQ(piece->instances[0].params.y, 0.0f);
    EXPECT_EQ(piece->pictures.size(), 1u);
    const auto standard = kind(ShaderKind::Standard);
    ASSERT_NE(standard, list.batches.end());
    EXPECT_FLOAT_EQ(standard->instances.at(0).model[3].x, 2.0f) << "a material of another name draws with the plain shader";
}

TEST(DrawListBuilderTest, InterfaceDrawsCanvasesBySortingOrderWithGroupAlpha) {
    Screen::Set(800, 600, 160.0f);
    HeadlessPlayer player;
    Scene& scene = player.GetScene();
    GameObject& top = scene.CreateObject("top");
    top.AddComponent<Canvas>().sortingOrder = 5;
    GameObject& bottom = scene.CreateObject("bottom");
    bottom.AddComponent<Canvas>().sortingOrder = -1;
    auto addImage = [&scene](GameObject& parent, const char* name, float alpha) -> GameObject& {
        GameObject& o = scene.CreateObject(name, &parent.GetTransform());
        o.AddComponent<RectTransform>();
        o.AddComponent<UiImage>().color.a = alpha;
        return o;
    };
    GameObject& faded = addImage(top, "faded", 1.0f);
    faded.AddComponent<CanvasGroup>().alpha = 0.5f;
    GameObject& label = scene.CreateObject("label", &faded.GetTransform());
    label.AddComponent<RectTransform>();
    label.AddComponent<TextLabel>().SetText("Moves: 3");
    addImage(bottom, "under", 0.8f);
    GameObject& gone = addImage(top, "gone", 1.0f);
    gone.AddComponent<CanvasGroup>().alpha = 0.0f;
    player.Step();

    DrawListBuilder builder;
    const DrawList& list = builder.Build(scene, {800, 600});
    ASSERT_EQ(list.ui.size(), 3u) << "a fully transparent group is skipped";
    EXPECT_FLOAT_EQ(list.ui[0].color.a, 0.8f) << "the lower canvas draws first";
    EXPECT_EQ(list.ui[1].kind, UiDraw::Kind::Image);
    EXPECT_FLOAT_EQ(list.ui[1].color.a, 0.5f);
    EXPECT_EQ(list.ui[2].kind, UiDraw::Kind::Text);
    EXPECT_FLOAT_EQ(list.ui[2].color.a, 0.5f) << "the group's alpha reaches its children";
    EXPECT_EQ(list.ui[2].label->Text(), "Moves: 3");
    Screen::Set(1280, 720, 96.0f);
}

TEST(DrawListBuilderTest, TheTemporaryCompositionDrawsEveryPieceAndFindsFrontPieces) {
    const auto folder = std::filesystem::temp_directory_path() / ("tilvo-draw-" + std::to_string(::getpid()));
    tilvo::SaveManager::SetDataFolder(folder);
    tilvo::SaveManager::ResetForTests();
    HeadlessPlayer player;
    EngineRuntime runtime(player.GetScene(), {.Network = false});
    tilvo::ComposeQuickStartScene(player.GetScene(),
                                  {tilvo::MakeCubeBoard(tilvo::GameMaster::GetStartingBoard(), "Cube", "Normal", 4, 4)}, 48);
    player.RunFor(1.2f);  // start-up, then the board grows in
    NullRenderer renderer(PieceHelper::MaterialKeys());
    renderer.Render(player.GetScene());
    EXPECT_EQ(renderer.LastFrame().instances, 6 * 4 * 4 + 1) << "every piece and the core";
    EXPECT_TRUE(tilvo::LocatePiece(player.GetScene(), "000").has_value()) << "the front face faces the camera";
    EXPECT_FALSE(tilvo::LocatePiece(player.GetScene(), "200").has_value()) << "the back face does not";
    EXPECT_FALSE(tilvo::LocatePiece(player.GetScene(), "nope").has_value());
    player.Quit();
    tilvo::SaveManager::ResetForTests();
    std::filesystem::remove_all(folder);
}

TEST(DrawListBuilderTest, LiveParticlesAreDrawnTintedByTheirMaterial) {
    HeadlessPlayer player;
    GameObject& fx = player.GetScene().CreateObject("fx");
    auto& system = fx.AddComponent<ParticleSystem>();
    system.looping = false;
    system.ratePerSecond = 0;
    system.startColor = {1, 1, 1, 1};
    system.material = std::make_shared<Material>("Particles");
    system.material->SetColor("Color", {1, 0.5f, 0, 1});
    player.Step();
    system.Emit(3);
    DrawListBuilder builder;
    const DrawList& list = builder.Build(player.GetScene(), {800, 600});
    ASSERT_EQ(list.particles.size(), system.ParticleCount());
    ASSERT_FALSE(list.particles.empty());
    EXPECT_FLOAT_EQ(list.particles[0].color.g, 0.5f);
    EXPECT_FLOAT_EQ(list.particles[0].color.b, 0.0f);
}
