-- A module of the demo, loaded with require("demo.effects"): the effects screen. An icon pops in
-- and idles, a locked button shakes when pressed, the picture shatters when tapped (it does once
-- by itself a second after the start, so a run without a window shows it too), a button switches
-- the picture between colour and grey, a spinner turns, and every press clicks.
local M = {}

local function say(text) Engine.Log.Info("[demo] " .. text) end

function M.Open()
  local root = BrixUIManager.Inst:OpenUI("UI/Effects")
  if not LuaInterface.IsNotNull(root) then
    say("the effects screen could not be opened")
    return
  end
  local bridge = LuaInterface.GetComponent(root, ComponentType.SceneObjectLuaBridge)
  local function find(kind, name) return bridge:GetComponentFromChildObj(kind, name) end

  local audio = LuaInterface.GetComponent(root, ComponentType.BrixAudioSource)
  audio.clip = BrixResMgr.Inst:LoadAsset("Sounds/click")
  local function click() audio:Play() end

  find(ComponentType.IconAnimator, "Icon"):LuaPlayPop(function() say("the icon popped in") end)

  local picture = find(ComponentType.ShatterImage, "Picture")
  local function shatter()
    if picture.playing then return end
    click()
    picture:LuaPlayShatter(function() say("the picture shattered") end)
    -- Switching the effect off and on brings the picture back.
    BrixChain.Inst:Execute(function()
      picture.enabled = false
      picture.enabled = true
    end, 1.2):Start()
  end
  find(ComponentType.Button, "Picture"):AddClick(shatter)
  BrixChain.Inst:Execute(shatter, 1):Start()

  local locked = find(ComponentType.IconAnimator, "Locked")
  find(ComponentType.GrayscaleController, "Locked"):SetGrayscale(true)
  find(ComponentType.Button, "Locked"):AddClick(function()
    click()
    locked:LuaDoInvalidShake(function() say("the locked button shook") end)
  end)

  local grey = false
  local pictureGrey = find(ComponentType.GrayscaleController, "Picture")
  local greyLabel = find(ComponentType.Text, "GreyLabel")
  find(ComponentType.Button, "Grey"):AddClick(function()
    click()
    grey = not grey
    pictureGrey:SetGrayscale(grey)
    greyLabel.text = grey and "grey: on" or "grey: off"
  end)
  say("effects screen opened")
end

return M
