// Object templates with every shell kind registered: parsed, built (under an inactive parent, so
// no behaviour starts), written, and the written form parsed, built and written again, which
// must give the same text.
#include "FuzzSupport.h"
#include "engine/App.h"
#include "engine/ComponentRegistry.h"

namespace {

std::string BuildAndWrite(const engine::ParsedTemplate& t, engine::SceneObject* parent) {
  engine::SceneObject* o = engine::ComponentRegistry::Build(t, nullptr, parent);
  std::string written = engine::ComponentRegistry::Write(*o);
  engine::ComponentRegistry::AssetReferences(t);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::TestApp& app = brixfuzz::App();
  std::shared_ptr<const engine::ParsedTemplate> parsed;
  try {
    parsed = engine::ComponentRegistry::Parse(brixfuzz::Text(data, size), "UI/Fuzz");
  } catch (const engine::TemplateError&) {
    return 0;
  }
  engine::SceneObject* parent = engine::SceneObject::Create("Inactive");
  parent->SetActive(false);
  const std::string first = BuildAndWrite(*parsed, parent);
  std::shared_ptr<const engine::ParsedTemplate> again;
  try {
    again = engine::ComponentRegistry::Parse(first, "UI/Fuzz");
  } catch (const engine::TemplateError& e) {
    brixfuzz::Fail(std::string("the written form does not read: ") + e.what() + "\n" + first);
  }
  const std::string second = BuildAndWrite(*again, parent);
  BRIX_FUZZ_CHECK(second == first, "written back it reads differently:\n" + first + "\n" + second);
  app.DestroyImmediate(parent);
  app.Step();
  return 0;
}
