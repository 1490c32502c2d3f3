#include "engine/services/AssetLoader.h"

#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/net/PictureDecoder.h"
#include "engine/scene/Scene.h"

#include <fstream>
#include <sstream>

namespace tilvo::engine {

namespace {
bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream out;
    out << file.rdbuf();
    bytes = out.str();
    return true;
}

bool ReadPicture(const std::filesystem::path& path, Image& picture, std::string& error) {
    std::string bytes;
    if (!ReadFile(path, bytes)) {
        error = "cannot read " + path.string();
        return false;
    }
    return PictureDecoder::Decode(bytes, picture, error);
}
}  // namespace

struct AssetLoader::Load {
    std::string Label;
    OnAsset Callback;
    std::thread Worker;
    std::mutex Mutex;
    std::vector<LoadedAsset> Ready;  // decoded, waiting for the main thread
    bool Finished = false;
};

AssetLoader::AssetLoader(Scene& scene, std::filesystem::path contentRoot) : _scene(&scene), _root(std::move(contentRoot)) {
    _hook = scene.AddFrameHook(FramePhase::BeforeUpdate, [this] { Deliver(); });
    Services::Set<AssetLoader>(this);
}

AssetLoader::~AssetLoader() {
    for (auto& load : _loads)
        if (load->Worker.joinable()) load->Worker.join();
    _scene->RemoveFrameHook(_hook);
    Services::Clear<AssetLoader>(this);
}

AssetLoader* AssetLoader::Current() { return Services::Get<AssetLoader>(); }

void AssetLoader::LoadLabel(const std::string& label, OnAsset onAsset) {
    auto load = std::make_unique<Load>();
    load->Label = label;
    load->Callback = std::move(onAsset);
    Load& ref = *load;
    load->Worker = std::thread(&AssetLoader::Run, std::ref(ref), _root);
    _loads.push_back(std::move(load));
}

void AssetLoader::Run(Load& load, std::filesystem::path root) {
    const auto group = root / "themes" / load.Label;
    std::string text;
    const bool haveIndex = !root.empty() && ReadFile(group / "index.json", text);
    const auto index = haveIndex ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    if (haveIndex && index.is_object() && index.contains("assets") && index["assets"].is_array()) {
        for (const auto& name : index["assets"]) {
            if (!name.is_string()) continue;
            LoadedAsset asset;
            asset.Label = load.Label;
            asset.Name = name.get<std::string>();
            const auto folder = group / asset.Name;
            std::string manifestText;
            if (!ReadFile(folder / "theme.json", manifestText)) {
                Log::Warning("ASSETS {0}/{1}: no manifest", load.Label, asset.Name);
                continue;
            }
            asset.Manifest = nlohmann::json::parse(manifestText, nullptr, false);
            if (!asset.Manifest.is_object() || !asset.Manifest.contains("pictures") || !asset.Manifest["pictures"].is_array()) {
                Log::Warning("ASSETS {0}/{1}: unreadable manifest", load.Label, asset.Name);
                continue;
            }
            bool ok = true;
            for (const auto& file : asset.Manifest["pictures"]) {
                Image picture;
                std::string error;
                if (!file.is_string() || !ReadPicture(folder / file.get<std::string>(), picture, error)) {
                    Log::Warning("ASSETS {0}/{1}: {2}", load.Label, asset.Name, error.empty() ? "bad picture entry" : error);
                    ok = false;
                    break;
                }
                asset.Pictures.push_back(std::move(picture));
            }
            if (!ok) continue;
            if (asset.Manifest.contains("thumbnail") && asset.Manifest["thumbnail"].is_string()) {
                std::string error;
                ReadPicture(folder / asset.Manifest["thumbnail"].get<std::string>(), asset.Thumbnail, error);
            }
            std::lock_guard lock(load.Mutex);
            load.Ready.push_back(std::move(asset));
        }
    } else {
        Log::Warning("ASSETS No asset group labelled {0}", load.Label);
    }
    std::lock_guard lock(load.Mutex);
    load.Finished = true;
}

void AssetLoader::Deliver() {
    for (std::size_t i = 0; i < _loads.size(); ++i) {
        std::vector<LoadedAsset> ready;
        bool finished = false;
        {
            std::lock_guard lock(_loads[i]->Mutex);
            ready = std::move(_loads[i]->Ready);
            _loads[i]->Ready.clear();
            finished = _loads[i]->Finished;
        }
        const OnAsset callback = _loads[i]->Callback;  // a callback may start more loads
        for (auto& asset : ready) callback(asset);
        if (finished && _loads[i]->Worker.joinable()) _loads[i]->Worker.join();
    }
    std::erase_if(_loads, [](const std::unique_ptr<Load>& load) {
        std::lock_guard lock(load->Mutex);
        return load->Finished && load->Ready.empty() && !load->Worker.joinable();
    });
}

bool AssetLoader::Busy() const { return !_loads.empty(); }

}  // namespace tilvo::engine
