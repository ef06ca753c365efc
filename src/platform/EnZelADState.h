/*
 * Fixes the number of each ad event and pairs it with its name in a table.
 */
#pragma once
// Ad life-cycle events as the scripts receive them through BrixAD's state callback.
#include <cstdint>

#include "engine/ComponentRegistry.h"

namespace brix {

// The values are explicit because scripts receive them as plain int32_t; renumbering one changes
// what they see.
enum class EnZelADState : int32_t {
  OnLoaded = 0,
  OnCached = 1,
  OnError = 2,
  OnShow = 3,
  OnRenderFailed = 4,
  OnClicked = 5,
  OnClosed = 6,
  OnCompleted = 7,
  OnVideoError = 8,
  OnVerify = 9,
  OnSkipped = 10,
  OnWaterfallRitFillFailed = 11,
  OnShowFailed = 12,
  InitError = 13,
  InitOk = 14,
};

// Nothing ties this table to the enum at compile time, so a new event needs an entry in both.
inline constexpr engine::EnumName kEnZelADStateNames[] = {
    {0, "OnLoaded"},       {1, "OnCached"},   {2, "OnError"},    {3, "OnShow"},
    {4, "OnRenderFailed"}, {5, "OnClicked"},  {6, "OnClosed"},   {7, "OnCompleted"},
    {8, "OnVideoError"},   {9, "OnVerify"},   {10, "OnSkipped"}, {11, "OnWaterfallRitFillFailed"},
    {12, "OnShowFailed"},  {13, "InitError"}, {14, "InitOk"}};

}  // namespace brix
