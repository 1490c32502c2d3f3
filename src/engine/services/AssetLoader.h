// Loads asset groups by label from the content folder: every asset folder listed in
// "<root>/themes/<label>/index.json", each with its manifest ("theme.json") and the pictures
// it names. Files are read and decoded on a worker thread; each asset is reported on the main
// thread, in the group's order, from the scene's frame hook. A label with no group reports nothing.
#pragma once

#include "engine/core/Image.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tilvo::engine {

class Scene;

struct LoadedAsset {
    std::string Label;
    std::string Name;                 // the asset's folder (its object name)
    nlohmann::json Manifest;          // theme.json as written by the content build
    std::vector<Image> Pictures;      // in the manifest's order
    Image Thumbnail;
};

class AssetLoader {
public:
    using OnAsset = std::function<void(LoadedAsset&)>;

    AssetLoader(Scene& scene, std::filesystem::path contentRoot);  // registers the hook and Services
    ~AssetLoader();  // waits for loads in progress; their assets are dropped
    AssetLoader(const AssetLoader&) = delete;
    AssetLoader& operator=(const AssetLoader&) = delete;

    static AssetLoader* Current();

    void LoadLabel(const std::string& label, OnAsset onAsset);
    bool Busy() const;  // a load runs or assets wait for delivery
    const std::filesystem::path& ContentRoot() const { return _root; }

private:
    struct Load;
    void Deliver();
    static void Run(Load& load, std::filesystem::path root);

    Scene* _scene;
    std::filesystem::path _root;
    int _hook = 0;
    std::vector<std::unique_ptr<Load>> _loads;
};

}  // namespace tilvo::engine
