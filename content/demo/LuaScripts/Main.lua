-- The demo game's entry chunk. It shows the shell's services at work: texts in the current
-- language and a language switch, a screen opened from a template, a step chain, component
-- lookups by kind id, the save store, the bad-word filter, a per-frame counter, a screen of
-- virtualised lists with a pressed-look button (demo/lists.lua) and the effects screen
-- (demo/effects.lua).
LuaEngineConfig = { lua = { gc_time = 30 } }

local greet = require("demo.greet")
local lists = require("demo.lists")
local effects = require("demo.effects")

local frames = 0
local screen = nil   -- the Hello screen's bridge
local counter = nil  -- its counter label
local greeting = nil -- its greeting label

local function say(text) Engine.Log.Info("[demo] " .. text) end

say("Main is running; content version " .. tostring(AppConfig.ASSETS_VERSION))
say("device language " .. LuaInterface.GetSystemLanguage() .. ": " .. greet.Hello())

-- A screen from a template, through the UI manager (which gives its labels the language's font).
local root = BrixUIManager.Inst:OpenUI("UI/Hello")
if LuaInterface.IsNotNull(root) then
  screen = LuaInterface.GetComponent(root, ComponentType.SceneObjectLuaBridge)
  greeting = screen:GetComponentFromChildObj(ComponentType.Text, "Greeting")
  greeting.text = greet.Hello()
  counter = screen:GetComponentFromChildObj(ComponentType.Text, "Counter")
  local image = LuaInterface.GetComponent(root, ComponentType.Image)
  say("screen opened: " .. root.name .. ", image found by kind id: " .. tostring(LuaInterface.IsNotNull(image)))
  say("kind id 28 finds " .. tostring(LuaInterface.GetComponent(root, 28)))
else
  say("the Hello screen could not be opened")
end

-- Two virtualised lists and a button, on a screen of their own above the Hello screen.
lists.Open()
effects.Open()

-- The save store: the number of starts survives restarts.
local starts = (BrixLocalSave.LoadInt("demo_starts") or 0) + 1
BrixLocalSave.Save("demo_starts", starts)
say("this is start number " .. starts)

-- The bad-word filter.
BadWordsDetection.Init({ "darn", "heck" })
say("filtered: " .. BadWordsDetection.Filter("Oh d-a-r-n, what the heck!"))

-- A step chain: one step per frame at most, each after its delay.
BrixChain.Inst:Execute(function() say("chain step 1 (at once)") end, 0)
  :Then(function() say("chain step 2, half a second later") end, 0.5)
  :Then(function()
    local next = LuaInterface.GetSystemLanguage() == 40 and 10 or 40
    say("chain step 3: switching the language to " .. next)
    LuaInterface.SetSystemLanguage(next)
  end, 0.5)
  :Then(function()
    say("chain step 4: " .. greet.Hello())
    if greeting ~= nil and LuaInterface.IsNotNull(greeting) then greeting.text = greet.Hello() end
    lists.Refill()
  end, 0.1)
  :Then(function()
    say("chain step 5: the list glides down to row 150")
    lists.ScrollTo(150, 1.0)
  end, 1.0)
  :Start()

function OnMonoUpdate()
  frames = frames + 1
  if counter ~= nil and LuaInterface.IsNotNull(counter) then
    counter.text = BrixGameConfig.Inst:GetGameCurrentLanguageText("demo_frames"):gsub("{0}", tostring(frames))
  end
  if frames % 60 == 0 then say("frame " .. frames) end
end

function OnMonoLateUpdate() end
