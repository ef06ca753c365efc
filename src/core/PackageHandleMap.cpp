/*
 * Hands each package from the public entry point to the receiver's virtual hook, falling back to a
 * receiver that ignores it.
 */
#include "core/PackageHandleMap.h"

#include "engine/Log.h"

namespace brix {

PackageHandleMap* PackageHandleMap::Inst() {
  if (!_inst) {
    engine::Log::Error("未具体实现PackageHandleMap!");
    CreateInstance<PackageHandleMap>();
  }
  return _inst.get();
}

void PackageHandleMap::HandlePackage(int32_t protoId, const std::vector<uint8_t>& packageData) {
  OnHandlePackage(protoId, packageData);
}

}  // namespace brix
