/*
 * These tests check what a scene turns into when it is drawn, without a graphics device. Each
 * builds a small scene, steps the player where components need a frame, then reads the draw list
 * or the frame counts of a renderer that draws nothing. They cover the batching of pieces, state
 * kept between builds, the order and clipping of the interface, culling behind an occluder and
 * particle colours. The screen size is global, so tests that change it set it back at their end.
 */
#include "app/BoardTemplates.h"
#include "app/GameComposition.h"
#include "app/PieceLocator.h"
#include "app/TestTheme.h"
#include "board/PieceHelper.h"
#include "game/GameManager.h"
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
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <unistd.h>

using namespace tilvo::engine;
using tilvo::PieceHelper;

namespace {
// Places a mesh with a shared material directly under the scene, so its local position is also its
// place in the world.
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
    // GetMaterial gives the renderer a copy of its own, so each piece can carry its own picture
    // and transition. The pieces must still land in one batch, although their materials are now
    // different objects.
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
    // Three pieces use red, blue and red again, which makes two pictures, with the first and third
    // piece pointing to the same one.
    EXPECT_EQ(batch.pictures.size(), 2u) << "a picture used twice is one layer";
    EXPECT_FLOAT_EQ(batch.instances[0].params.x, 0.25f);
    EXPECT_FLOAT_EQ(batch.instances[1].params.x, 0.0f) << "one piece's Transition never shows on another";
    // The second parameter is the index of the piece's picture within the batch. It is stored as a
    // float next to the transition, hence the cast before it is used.
    EXPECT_EQ(batch.pictures[static_cast<std::size_t>(batch.instances[0].params.y)], red);
    EXPECT_EQ(batch.pictures[static_cast<std::size_t>(batch.instances[1].params.y)], blue);
    EXPECT_EQ(batch.instances[0].params.y, batch.instances[2].params.y);
    // The fourth column of the model matrix is the translation, so this is the x at which the
    // second piece was placed.
    EXPECT_FLOAT_EQ(batch.instances[1].model[3].x, 2.0f);
}

TEST(DrawListBuilderTest, AKeptPieceShowsEveryChangeOfItsMaterialAndPlaceAndOnlyThose) {
    HeadlessPlayer player;
    Scene& scene = player.GetScene();
    scene.CreateObject("cam").AddComponent<Camera>();
    const MeshPtr mesh = Mesh::Box({1, 1, 0.1f});
    auto shared = std::make_shared<Material>(PieceHelper::Shader);
    auto other = std::make_shared<Material>(PieceHelper::Shader);
    other->SetColor("Color", Color{0.2f, 0.9f, 0.1f, 1});
    // The piece hangs below a board, so that a later case can move it without touching the piece's
    // own transform.
    GameObject& board = scene.CreateObject("board");
    GameObject& piece = scene.CreateObject("piece", &board.GetTransform());
    auto& renderer = piece.AddComponent<MeshRenderer>();
    renderer.mesh = mesh;
    renderer.SetSharedMaterial(shared);
    player.Step();
    DrawListBuilder builder(PieceHelper::MaterialKeys());
    // Builds with the long-lived builder and returns copies, since the next build may change the
    // list. The picture is compared by name rather than index, because swapping one picture for
    // another can leave the index as it was.
    auto built = [&] {
        const DrawList& list = builder.Build(scene, {800, 600});
        EXPECT_EQ(list.InstanceCount(), 1u);
        const MeshBatch& batch = list.batches.at(0);
        // A negative index means that the piece has no picture.
        std::string picture = batch.instances.at(0).params.y >= 0 ? batch.pictures.at(static_cast<std::size_t>(batch.instances[0].params.y))->Name() : "";
        return std::pair{batch.instances.at(0), picture};
    };
    // Compares exactly, without a tolerance: an unchanged piece must give the very same numbers
    // again.
    const auto same = [](const MeshInstance& a, const MeshInstance& b) { return a.model == b.model && a.params == b.params && a.color == b.color; };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool shows;
    };
    // The cases build on each other, so their order matters. The shared colour shows at first,
    // then no longer once the renderer has a material of its own, and setting another shared
    // material replaces that copy again.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the shared material's colour", [&] { shared->SetColor("Color", Color{1, 0, 0, 1}); }, true},
        {"its own material made (a copy: nothing to see)", [&] { renderer.GetMaterial(); }, false},
        {"its own material's transition", [&] { renderer.GetMaterial().SetFloat(PieceHelper::Transition, 0.5f); }, true},
        {"its picture", [&] { renderer.GetMaterial().SetTexture(PieceHelper::DestinationTexture, Texture::SolidColor("red", 255, 0, 0)); }, true},
        {"another picture", [&] { renderer.GetMaterial().SetTexture(PieceHelper::DestinationTexture, Texture::SolidColor("blue", 0, 0, 255)); }, true},
        {"the shared material, now that it has its own", [&] { shared->SetColor("Color", Color{0, 0, 1, 1}); }, false},
        {"another shared material set", [&] { renderer.SetSharedMaterial(other); }, true},
        {"its position", [&] { piece.GetTransform().localPosition.x += 0.5f; }, true},
        {"its rotation", [&] { piece.GetTransform().localRotation = EulerDegrees({0, 30, 0}); }, true},
        {"its scale", [&] { piece.GetTransform().localScale = Vector3(1.5f); }, true},
        {"its parent's place", [&] { board.GetTransform().localPosition.y -= 1.0f; }, true},
    };
    auto [before, beforePicture] = built();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const auto [after, afterPicture] = built();
        // Works in both directions: a change that should show must differ from the build before,
        // and one that should not must leave everything equal.
        EXPECT_EQ(!same(before, after) || beforePicture != afterPicture, c.shows);
        // What it now shows is what a builder that never saw it before makes of it.
        DrawListBuilder fresh(PieceHelper::MaterialKeys());
        // Guards against a kept piece that did change, but to the wrong thing. The new builder has
        // nothing remembered, so its result is the measure.
        const MeshInstance& first = fresh.Build(scene, {800, 600}).batches.at(0).instances.at(0);
        EXPECT_TRUE(same(first, after));
        // Each case is compared with the one before it, not with the start.
        before = after;
        beforePicture = afterPicture;
    }
    // Gone and made again: the new renderer's own.
    scene.DestroyImmediate(piece);
    GameObject& again = scene.CreateObject("again", &board.GetTransform());
    auto& newRenderer = again.AddComponent<MeshRenderer>();
    newRenderer.mesh = mesh;
    newRenderer.SetSharedMaterial(shared);
    player.Step();
    // The shared material was last set to blue, in the case where that did not show. The new
    // renderer has no copy, so it shows blue now. The destroyed piece had ended on the other
    // material's green, which would appear here if its kept state were reused.
    EXPECT_EQ(built().first.color, Vector4(0, 0, 1, 1));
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

    // Here "Tile" picks the material drawn as a piece, "Blend" supplies its transition and "Face"
    // its picture. Both materials use the same mesh, so the two batches come from the materials
    // alone.
    DrawListBuilder builder({"Tile", "Blend", "Face", ""});
    const DrawList& list = builder.Build(scene, {800, 600});
    ASSERT_EQ(list.batches.size(), 2u);
    // Looks a batch up by its shader, so the test does not depend on which of the two comes first.
    const auto kind = [&](ShaderKind k) { return std::find_if(list.batches.begin(), list.batches.end(), [k](const MeshBatch& b) { return b.shader == k; }); };
    const auto piece = kind(ShaderKind::Piece);
    ASSERT_NE(piece, list.batches.end());
    ASSERT_EQ(piece->instances.size(), 1u);
    // Tile's Blend of 0.5 arrives as the transition; a builder that had read the other material
    // would give 1.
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
    // The canvas with the higher order is created first, so drawing in order of creation would
    // fail the checks below.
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
    // The label is a child of the faded image and has no group of its own, so any fading it shows
    // comes from its parent.
    GameObject& label = scene.CreateObject("label", &faded.GetTransform());
    label.AddComponent<RectTransform>();
    label.AddComponent<TextLabel>().SetText("Moves: 3");
    addImage(bottom, "under", 0.8f);
    GameObject& gone = addImage(top, "gone", 1.0f);
    gone.AddComponent<CanvasGroup>().alpha = 0.0f;
    player.Step();

    DrawListBuilder builder;
    const DrawList& list = builder.Build(scene, {800, 600});
    // The three draws are the lower canvas's image, then the faded image, then its label.
    ASSERT_EQ(list.ui.size(), 3u) << "a fully transparent group is skipped";
    EXPECT_FLOAT_EQ(list.ui[0].color.a, 0.8f) << "the lower canvas draws first";
    EXPECT_EQ(list.ui[1].kind, UiDraw::Kind::Image);
    // The image's own alpha of 1.0 times the group's 0.5.
    EXPECT_FLOAT_EQ(list.ui[1].color.a, 0.5f);
    EXPECT_EQ(list.ui[2].kind, UiDraw::Kind::Text);
    EXPECT_FLOAT_EQ(list.ui[2].color.a, 0.5f) << "the group's alpha reaches its children";
    EXPECT_EQ(list.ui[2].label->Text(), "Moves: 3");
    Screen::Set(1280, 720, 96.0f);
}

TEST(DrawListBuilderTest, TheGameSceneDrawsEveryPieceInViewAndFindsFrontPieces) {
    // The process id keeps test processes running at the same time out of each other's save data.
    const auto folder = std::filesystem::temp_directory_path() / ("tilvo-draw-" + std::to_string(::getpid()));
    tilvo::SaveManager::SetDataFolder(folder);
    tilvo::SaveManager::ResetForTests();
    HeadlessPlayer player;
    EngineRuntime runtime(player.GetScene(), {.Network = false});
    const tilvo::GameScene game =
        tilvo::ComposeGameScene(player.GetScene(), {tilvo::GeneratedTheme(tilvo::GameSettings::Current().default_theme_id, 48)},
                                {tilvo::MakeCubeBoard(tilvo::GameMaster::GetStartingBoard(), "Cube", "Normal", 4, 4)});
    player.Step(2);  // start-up reaches the main menu
    ASSERT_TRUE(game.gameManager->StartUpDone());
    game.gameManager->OnClickMainMenuPlay();      // the selection opens on the only board and theme
    // The buttons are used in the order a player would press them, since the board comes from the
    // selection screen that the first one opens.
    game.gameManager->OnClickSelectionUIStart();
    player.RunFor(1.2f);  // the menus slide away, the board grows in
    NullRenderer renderer(PieceHelper::MaterialKeys());
    renderer.Render(player.GetScene());
    // Six faces of 4 by 4 pieces and the core make 97. Drawn and culled must add up to that, so a
    // piece missing from both counts is noticed.
    EXPECT_EQ(renderer.LastFrame().instances + renderer.LastFrame().culled, 6 * 4 * 4 + 1) << "every piece and the core";
    EXPECT_GT(renderer.LastFrame().culled, 0) << "the far faces' pieces lie behind the core";
    // Three faces of 16 and the core make 49. This is a lower bound, because a piece further back
    // may peek past the core.
    EXPECT_GE(renderer.LastFrame().instances, 3 * 4 * 4 + 1) << "the three faces turned to the camera and the core are drawn";
    EXPECT_TRUE(tilvo::LocatePiece(player.GetScene(), "000").has_value()) << "the front face faces the camera";
    EXPECT_FALSE(tilvo::LocatePiece(player.GetScene(), "200").has_value()) << "the back face does not";
    EXPECT_FALSE(tilvo::LocatePiece(player.GetScene(), "nope").has_value());
    // The game quits before its save data is reset and the folder deleted, so it can still use
    // both while it shuts down.
    player.Quit();
    tilvo::SaveManager::ResetForTests();
    std::filesystem::remove_all(folder);
}

// A box occluder between the camera (at the origin, looking along +z) and tiles behind it.
TEST(DrawListBuilderTest, WhatLiesWhollyBehindAnOccluderIsLeftOutAndWhatPeeksPastItIsDrawn) {
    struct Case {
        const char* what;
        Vector3 at;
        bool drawn;
    };
    // The box's near face is at z = 5 and reaches 1 to each side, so its shadow widens by 1 for
    // every 5 of depth. At z = 7.95 it reaches 1.59, and the tile at 1.4 ends at 1.65, so it peeks
    // out. The corner tile ends at 1.15, where the shadow at z = 7.45 reaches 1.49, so it is
    // hidden.
    const Case cases[] = {
        {"in front of the box", {0, 0, 3}, true},
        {"straight behind it", {0, 0, 8}, false},
        {"behind it, corner in the shadow's edge", {0.9f, 0.9f, 7.5f}, false},
        {"behind it but reaching past its edge", {1.4f, 0, 8}, true},
        {"beside it", {4, 0, 6}, true},
    };
    for (const Case& c : cases) {
        HeadlessPlayer player;
        Scene& scene = player.GetScene();
        scene.CreateObject("cam").AddComponent<Camera>();
        GameObject& core = scene.CreateObject("core");
        core.GetTransform().localPosition = {0, 0, 6};
        auto& box = core.AddComponent<MeshRenderer>();
        box.mesh = Mesh::Box(Vector3(2));
        box.SetSharedMaterial(std::make_shared<Material>());
        // Only a renderer marked like this is meant to hide others in this scene; the tile is left
        // unmarked.
        box.occluder = true;
        Piece(scene, Mesh::Box({0.5f, 0.5f, 0.1f}), std::make_shared<Material>(), c.at);
        player.Step();
        NullRenderer renderer;
        renderer.Render(scene);
        // The box itself is drawn in every case, so the count is 2 with the tile and 1 without it.
        EXPECT_EQ(renderer.LastFrame().instances, c.drawn ? 2 : 1) << c.what;
        EXPECT_EQ(renderer.LastFrame().culled, c.drawn ? 0 : 1) << c.what;
        player.Quit();
    }
}

TEST(DrawListBuilderTest, AStillViewKeepsItsCullingUntilAPieceTheCameraOrTheOccluderMoves) {
    HeadlessPlayer player;
    Scene& scene = player.GetScene();
    GameObject& camera = scene.CreateObject("cam");
    camera.AddComponent<Camera>();
    GameObject& core = scene.CreateObject("core");
    core.GetTransform().localPosition = {0, 0, 6};
    auto& box = core.AddComponent<MeshRenderer>();
    box.mesh = Mesh::Box(Vector3(2));
    box.SetSharedMaterial(std::make_shared<Material>());
    box.occluder = true;
    GameObject& piece = Piece(scene, Mesh::Box({0.5f, 0.5f, 0.1f}), std::make_shared<Material>(), {0, 0, 8});
    player.Step();
    NullRenderer renderer;  // one builder throughout: what it keeps must follow every move
    struct Step {
        const char* what;
        std::function<void()> move;
        bool drawn;
    };
    // Each step starts from where the last one ended. The second repeats the view unchanged, so a
    // kept result is used at least once before anything moves, and each later step must overturn
    // or restore it.
    const Step steps[] = {
        {"straight behind the box", [] {}, false},
        {"nothing moved", [] {}, false},
        {"the piece reaches past the box's edge", [&] { piece.GetTransform().localPosition = {1.4f, 0, 8}; }, true},
        {"and goes back", [&] { piece.GetTransform().localPosition = {0, 0, 8}; }, false},
        {"the camera goes round behind it",
         [&] {
             // From z = 14 and turned by 180 degrees, the camera looks back towards the origin.
             // The piece at 8 is now nearer than the box at 6, so both are drawn.
             camera.GetTransform().localPosition = {0, 0, 14};
             camera.GetTransform().localRotation = EulerDegrees({0, 180, 0});
         },
         true},
        {"and comes back",
         [&] {
             camera.GetTransform().localPosition = {0, 0, 0};
             camera.GetTransform().localRotation = EulerDegrees({0, 0, 0});
         },
         false},
        {"the box moves aside", [&] { core.GetTransform().localPosition = {5, 0, 6}; }, true},
    };
    for (const Step& step : steps) {
        step.move();
        // No player frame runs between the move and the render, so the renderer has to notice the
        // changed transform by itself.
        renderer.Render(scene);
        EXPECT_EQ(renderer.LastFrame().instances, step.drawn ? 2 : 1) << step.what;
        EXPECT_EQ(renderer.LastFrame().culled, step.drawn ? 0 : 1) << step.what;
    }
}

TEST(DrawListBuilderTest, LiveParticlesAreDrawnTintedByTheirMaterial) {
    HeadlessPlayer player;
    GameObject& fx = player.GetScene().CreateObject("fx");
    auto& system = fx.AddComponent<ParticleSystem>();
    system.looping = false;
    // With no looping and a rate of zero, the system makes no particles on its own; those in the
    // list come from Emit.
    system.ratePerSecond = 0;
    system.startColor = {1, 1, 1, 1};
    system.material = std::make_shared<Material>("Particles");
    system.material->SetColor("Color", {1, 0.5f, 0, 1});
    player.Step();
    // Emitted after the frame, so no step ages the particles before the list is built.
    system.Emit(3);
    DrawListBuilder builder;
    const DrawList& list = builder.Build(player.GetScene(), {800, 600});
    ASSERT_EQ(list.particles.size(), system.ParticleCount());
    ASSERT_FALSE(list.particles.empty());
    // The particles start white, so the colour drawn is the material's: green 1 times 0.5, and
    // blue 1 times 0.
    EXPECT_FLOAT_EQ(list.particles[0].color.g, 0.5f);
    EXPECT_FLOAT_EQ(list.particles[0].color.b, 0.0f);
}

namespace {
// A scroll view `viewSize` units big at `position` with content `contentHeight` tall and one
// image per `rowHeight` down it; 1 unit is 1 pixel on this screen.
struct ListView {
    // The scene owns these objects. The pointers are for looking things up and hold as long as the
    // scene keeps its objects.
    GameObject* view = nullptr;
    RectTransform* content = nullptr;
    std::vector<UiImage*> rows;
};
ListView MakeList(Scene& scene, Transform& parent, Vector2 position, Vector2 viewSize, int rowCount, float rowHeight) {
    ListView out;
    GameObject& view = scene.CreateObject("View", &parent);
    auto& rect = view.AddComponent<RectTransform>();
    rect.anchoredPosition = position;
    rect.sizeDelta = viewSize;
    view.AddComponent<UiImage>();
    auto& scroll = view.AddComponent<ScrollView>();
    GameObject& content = scene.CreateObject("Content", &view.GetTransform());
    auto& c = content.AddComponent<RectTransform>();
    // The content is anchored along the top edge of the view. With a width delta of 0 it is as
    // wide as the view, and its pivot at the top makes it grow downwards.
    c.anchorMin = {0, 1};
    c.anchorMax = {1, 1};
    c.pivot = {0.5f, 1};
    c.sizeDelta = {0, rowHeight * static_cast<float>(rowCount)};
    scroll.content = &c;
    for (int i = 0; i < rowCount; ++i) {
        GameObject& row = scene.CreateObject("Row" + std::to_string(i), &content.GetTransform());
        auto& r = row.AddComponent<RectTransform>();
        r.anchorMin = {0, 1};
        r.anchorMax = {1, 1};
        r.pivot = {0.5f, 1};
        // The y axis points up, so rows further down get a more negative position: row 2 of height
        // 100 sits at -200.
        r.anchoredPosition = {0, -rowHeight * static_cast<float>(i)};
        r.sizeDelta = {0, rowHeight};
        out.rows.push_back(&row.AddComponent<UiImage>());
    }
    out.view = &view;
    out.content = &c;
    return out;
}

// Finds an image's draw by its exact rectangle on screen, so no two images in the list may share
// one. The size given here must be the screen size used for drawing. Null means that the image was
// not drawn.
const UiDraw* DrawOf(const DrawList& list, const UiImage& image) {
    for (const UiDraw& d : list.ui)
        if (d.kind == UiDraw::Kind::Image && d.rect == UiSpace::Of(*image.GetGameObject().GetComponent<RectTransform>(), {800, 600}).ScreenRect())
            return &d;
    return nullptr;
}
}  // namespace

TEST(DrawListBuilderTest, AScrollViewDrawsItsContentOnlyInsideItsViewportAndNestedViewsIntersect) {
    Screen::Set(800, 600, 160.0f);
    HeadlessPlayer player;
    Scene& scene = player.GetScene();
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>().referenceShortSide = 600;  // one unit per pixel
    // 10 rows of 100 in a view 300 tall centred on the screen: y 150..450 on screen.
    ListView outer = MakeList(scene, canvas.GetTransform(), {0, 0}, {400, 300}, 10, 100);
    // A second list inside row 2 (y 150..250), reaching below the outer view.
    ListView inner = MakeList(scene, outer.rows[2]->GetGameObject().GetTransform(), {0, -40}, {200, 160}, 4, 60);
    player.Step();

    NullRenderer renderer;
    renderer.Render(scene);
    const DrawList& list = renderer.LastList();
    const Rect view{{200, 150}, {400, 300}};
    ASSERT_FALSE(list.ui.empty());
    // The canvas has no image of its own, so the first draw is the outer view's background.
    EXPECT_FALSE(list.ui.front().clipped) << "the view's own background is not inside itself";
    for (int i = 0; i < 10; ++i) {
        const UiDraw* d = DrawOf(list, *outer.rows[static_cast<std::size_t>(i)]);
        // The view is 300 tall and the rows 100 each, so rows 0 to 2 fill it exactly and row 3
        // begins at its lower edge.
        if (i < 3) {
            ASSERT_NE(d, nullptr) << "row " << i << " is in sight";
            EXPECT_TRUE(d->clipped);
            EXPECT_EQ(d->clip, view);
        } else {
            EXPECT_EQ(d, nullptr) << "row " << i << " lies wholly below the view and costs no draw call";
        }
    }
    // Inner view: x 300..500, y 80..240 on screen, so only y 150..240 of it shows.
    const Rect overlap{{300, 150}, {200, 90}};
    const UiDraw* first = DrawOf(list, *inner.rows[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->clip, overlap);
    // The inner rows are 60 tall and start at y 240: row 0 covers 180..240, row 1 120..180 and row
    // 2 60..120. The outer view ends at 150, so row 1 is cut in half and row 2 is out of sight,
    // although part of it lies inside the inner view.
    EXPECT_EQ(DrawOf(list, *inner.rows[2]), nullptr) << "inside its own view but below the outer one";
    EXPECT_EQ(renderer.LastFrame().clippedUi, 3 + 1 + 2) << "3 outer rows, the inner view's background, 2 inner rows";

    // Scrolled to the bottom, the last rows are drawn and the first are not.
    outer.view->GetComponent<ScrollView>()->SetVerticalNormalizedPosition(0.0f);
    // The content is 1000 tall in a view of 300, so the bottom is reached when it has moved up by
    // 700. Row 9 then covers y 150..250, and row 0 lies far above the view. The same renderer is
    // used, so its earlier list must not linger.
    renderer.Render(scene);
    EXPECT_EQ(DrawOf(renderer.LastList(), *outer.rows[0]), nullptr);
    ASSERT_NE(DrawOf(renderer.LastList(), *outer.rows[9]), nullptr);
    EXPECT_EQ(DrawOf(renderer.LastList(), *outer.rows[9])->clip, view);
    Screen::Set(1280, 720, 96.0f);
}
