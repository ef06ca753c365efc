/*
 * Tests two lifetimes that the app manages, stepping a TestApp frame by frame: hooks that add and
 * remove hooks while their own phase runs, and objects handed over with KeepUntilEnd.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/TestApp.h"

using namespace engine;

TEST(PhaseHooks, AHookThatRemovesItselfFinishesItsCallAndTheHookItAddsRunsInTheSamePass) {
  TestApp app;
  std::vector<std::string> log;
  // Declared before the hook and captured by reference, so that the hook reads its own id when it
  // runs, after AddPhaseHook has returned and assigned it.
  int first = 0;
  // The capture lives on the heap, so a hook destroyed while it runs would show under ASan.
  first = app.AddPhaseHook(FramePhase::Tweens, [&, word = std::string(64, 'a')] {
    app.RemovePhaseHook(first);
    app.AddPhaseHook(FramePhase::Tweens, [&] { log.push_back("added"); });
    log.push_back(word.substr(0, 1));
  });
  const int other = app.AddPhaseHook(FramePhase::Tweens, [&] { log.push_back("other"); });
  app.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "other", "added"}));

  log.clear();
  app.RemovePhaseHook(other);
  app.Step();
  app.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"added", "added"}));
}

TEST(PhaseHooks, WhatTheAppKeepsLivesUntilTheAppEnds) {
  std::weak_ptr<int> kept;
  {
    TestApp app;
    auto owner = std::make_shared<int>(7);
    kept = owner;
    app.KeepUntilEnd(std::move(owner));
    app.Step();
    app.Step();
    EXPECT_FALSE(kept.expired());
  }
  EXPECT_TRUE(kept.expired());
}
