#pragma once
// Base of every asset: text assets, textures, sprites, fonts, object templates, sound clips,
// materials and bundle manifests. Assets are engine objects owned by shared pointers; the asset
// store keeps each loaded one alive until its bundle is released with its objects (or it is
// unloaded as unused), so everything else holds a Ref<T> that turns null when that happens.
#include <memory>
#include <string>
#include <string_view>

#include "engine/Object.h"

namespace engine {

enum class AssetKind {
  Any,
  TextAsset,
  Texture,
  Sprite,
  Font,
  ObjectTemplate,
  SoundClip,
  Material,
  BundleManifest
};

// "TextAsset", "Sprite", ... as bundle tables of contents and error messages write them.
const char* AssetKindName(AssetKind k);
// The kind of a name, or AssetKind::Any when it names none.
AssetKind AssetKindFromName(std::string_view name);

class Asset : public Object {
 public:
  // The asset path it was loaded under ("Images/Splash/0"), or its built-in resource name.
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  virtual AssetKind kind() const = 0;
  // True once it has been unloaded; Refs to it are null from then on.
  bool IsUnloaded() const { return unloaded_; }

 private:
  friend class AssetStore;
  std::string name_;
  bool unloaded_ = false;
};

// Every Asset subclass names its kind as a static member, so templates can ask for "a T".
template <class T>
concept AssetType = std::is_base_of_v<Asset, T> && requires {
  T::kKind;
};

}  // namespace engine
