/*
 * Checks that sibling lists keep their order, and that each object's own index agrees with its
 * place, through destroying, moving and adding objects. A table of actions runs on eight fresh
 * objects, m0 to m7, once as the children of a parent and once as scene roots. Members then
 * compares the list with what each object reports. A last test follows a root from the active
 * scene into the persistent one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/TestApp.h"

using namespace engine;
using Names = std::vector<std::string>;

namespace {
// The members of a sibling list, checked against what each member says of its own place.
Names Members(const std::vector<std::shared_ptr<SceneObject>>& list, SceneObject* parent) {
  Names out;
  for (size_t i = 0; i < list.size(); ++i) {
    out.push_back(list[i]->name());
    EXPECT_EQ(list[i]->siblingIndex(), static_cast<int>(i)) << list[i]->name();
    EXPECT_EQ(list[i]->parent(), parent) << list[i]->name();
    if (parent) {
      EXPECT_EQ(parent->GetChild(i), list[i].get());
    }
  }
  return out;
}
}  // namespace

// Taking members out of a list in any way, reading it between, and adding or moving members after
// keeps the others in their order, both for the children of an object and for a scene's roots.
TEST(SiblingOrder, RemovalsKeepTheOrderOfTheRest) {
  struct Case {
    const char* name;
    std::function<void(std::vector<SceneObject*>& m, TestApp& app)> act;
    Names expected;
  };
  const auto destroyNow = [](SceneObject* o) { App::Current().DestroyImmediate(o); };
  const Case cases[] = {
      {"destroy now",
       [&](auto& m, TestApp&) {
         // The numbers index the vector of pointers, which does not shrink, so 5 still means m5
         // after m2 has left the sibling list.
         for (int i : {2, 5, 7}) destroyNow(m[i]);
       },
       {"m0", "m1", "m3", "m4", "m6"}},
      {"destroy at the end of the frame",
       [](auto& m, TestApp& app) {
         for (int i : {0, 1, 7}) App::Current().Destroy(m[i]);
         app.Step();
       },
       {"m2", "m3", "m4", "m5", "m6"}},
      {"destroy, read, destroy",
       [&](auto& m, TestApp&) {
         destroyNow(m[1]);
         // Reading an index between removals must give the current place: m5 moves from 5 to 4
         // when m1 goes, and to 3 when m3 goes.
         EXPECT_EQ(m[5]->siblingIndex(), 4);
         destroyNow(m[3]);
         EXPECT_EQ(m[5]->siblingIndex(), 3);
         destroyNow(m[0]);
       },
       {"m2", "m4", "m5", "m6", "m7"}},
      {"move elsewhere, and back as the last",
       [&](auto& m, TestApp&) {
         auto* other = SceneObject::Create("Other");
         m[3]->SetParent(other);
         // Setting the parent an object already has still moves it to the end, which is why m4
         // comes after m7 in the expected names.
         m[4]->SetParent(m[4]->parent());
         EXPECT_EQ(other->childCount(), 1u);
         m[3]->SetParent(m[0]->parent());
         other->SetParent(m[0]);  // not a member of the list any more
       },
       {"m0", "m1", "m2", "m5", "m6", "m7", "m4", "m3"}},
      {"destroy, then add and move",
       [&](auto& m, TestApp&) {
         destroyNow(m[1]);
         destroyNow(m[6]);
         m.push_back(SceneObject::Create("m8", m[0]->parent()));
         // The list is m0 m2 m3 m4 m5 m7 m8 here. Moving m7 to 0, destroying m2 and moving m8 to 2
         // gives m7 m0 m8 m3 m4 m5, and m0 then goes last.
         m[7]->SetSiblingIndex(0);
         destroyNow(m[2]);
         m[8]->SetSiblingIndex(2);
         m[0]->SetAsLastSibling();
       },
       {"m7", "m8", "m3", "m4", "m5", "m0"}},
  };
  for (bool asRoots : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (asRoots ? ", roots" : ", children"));
      TestApp app;
      SceneObject* parent = asRoots ? nullptr : SceneObject::Create("Parent");
      std::vector<SceneObject*> members;
      for (int i = 0; i < 8; ++i) members.push_back(SceneObject::Create("m" + std::to_string(i), parent));
      c.act(members, app);
      Names got;
      if (asRoots) {
        for (const auto& r : app.activeScene().roots())
          if (r->name() != "Other") got.push_back(r->name());
        EXPECT_EQ(got, c.expected);
        // Called for the index and parent checks inside it; the names were compared above.
        Members(app.activeScene().roots(), nullptr);
      } else {
        EXPECT_EQ(Members(parent->children(), parent), c.expected);
        EXPECT_EQ(parent->childCount(), c.expected.size());
      }
    }
  }
}

TEST(SiblingOrder, ARootMarkedToSurviveLeavesTheSceneInOrderAndJoinsThePersistentOne) {
  TestApp app;
  std::vector<SceneObject*> roots;
  for (int i = 0; i < 4; ++i) roots.push_back(SceneObject::Create("r" + std::to_string(i)));
  // The persistent scene may hold roots already, so the test counts them first and expects the
  // newcomer right after them.
  const size_t persistentBefore = app.persistentScene().roots().size();
  roots[1]->MarkSurvivesSceneLoad();
  App::Current().DestroyImmediate(roots[2]);
  EXPECT_EQ(Members(app.activeScene().roots(), nullptr), (Names{"r0", "r3"}));
  ASSERT_EQ(app.persistentScene().roots().size(), persistentBefore + 1);
  EXPECT_EQ(app.persistentScene().roots().back().get(), roots[1]);
  EXPECT_EQ(roots[1]->siblingIndex(), static_cast<int>(persistentBefore));
}
