-- The lists screen of the demo: a vertical list of 10 000 rows and a horizontal strip of tiles,
-- both made from a handful of reused cells, and a button with a pressed look. Loaded with
-- require("demo.lists"); M.Open() shows it.
local M = {}

local ROWS = 10000
local TILES = 60

local vlist, hlist, status = nil, nil, nil
local fonted = {}     -- cells whose labels have the language's font already
local tileIndex = {}  -- tile cell -> the index it shows now
local presses = 0

local function say(text) Engine.Log.Info("[demo] " .. text) end
local function text(key) return BrixGameConfig.Inst:GetGameCurrentLanguageText(key) end

-- Cells are made while the list scrolls, after the screen was opened: give each new one the
-- language's font once.
local function labelOf(cell)
  if not fonted[cell] then
    BrixUIManager.Inst:RefreshAllTextFont(cell)
    fonted[cell] = true
  end
  return LuaInterface.GetComponentInChildren(cell, ComponentType.Text)
end

local function fillRow(index, cell)
  labelOf(cell).text = string.format("%5d   %s", index, text("demo_list_item"))
  local shade = index % 2 == 0 and 0.27 or 0.21
  LuaInterface.GetComponent(cell, ComponentType.Image).color = Engine.Color.new(shade * 0.8, shade, shade * 1.5, 1)
end

local function fillTile(index, cell)
  labelOf(cell).text = tostring(index)
  local h = (index % 6) / 6
  LuaInterface.GetComponent(cell, ComponentType.Image).color = Engine.Color.new(0.35 + 0.5 * h, 0.55, 0.85 - 0.5 * h, 1)
  if tileIndex[cell] == nil then
    local relay = LuaInterface.GetComponent(cell, ComponentType.DragClickObj)
    relay.onClickPos = function(sx, sy, lx, ly)
      status.text = text("demo_tile_clicked"):gsub("{0}", tostring(tileIndex[cell]))
    end
  end
  tileIndex[cell] = index
end

function M.Open()
  local root = BrixUIManager.Inst:OpenUI("UI/Lists")
  if LuaInterface.IsNull(root) then
    say("the lists screen could not be opened")
    return
  end
  local bridge = LuaInterface.GetComponent(root, ComponentType.SceneObjectLuaBridge)
  status = bridge:GetComponentFromChildObj(ComponentType.Text, "Status")

  -- The vertical list takes its cell template from the screen's template.
  vlist = bridge:GetComponentFromChildObj(ComponentType.DynamicScrollView, "VList")
  vlist.OnFill = fillRow
  vlist:InitData(ROWS)

  -- The horizontal one gets it from the script.
  hlist = bridge:GetComponentFromChildObj(ComponentType.DynamicScrollView, "HList")
  hlist:SetCellTemplate(BrixResMgr.Inst:LoadAsset("UI/TileCell"))
  hlist.OnFill = fillTile
  hlist:InitData(TILES)

  local button = bridge:GetComponentFromChildObj(ComponentType.Button, "Button")
  button:AddClick(function()
    presses = presses + 1
    local target = (presses * 1234) % ROWS
    vlist:ScrollToWithDuration(target, 0.6)
    status.text = text("demo_button_pressed"):gsub("{0}", tostring(presses)):gsub("{1}", tostring(target))
  end)
  local relay = UIPointHandler.Get(bridge:GetSceneObjectFromChildObj("Button"))
  if relay ~= nil then
    relay.onDown = function(e) say("button down at " .. tostring(e.position)) end
    relay.onUp = function(e) say("button up at " .. tostring(e.position)) end
  end
  say(string.format("lists: %d rows of %gx%g, %d tiles", ROWS, vlist.itemWidth, vlist.itemHeight, TILES))
end

-- After a language switch every shown cell is filled again with the new texts.
function M.Refill()
  if vlist ~= nil and LuaInterface.IsNotNull(vlist) then vlist:JustRefreshRenderedData() end
  if hlist ~= nil and LuaInterface.IsNotNull(hlist) then hlist:JustRefreshRenderedData() end
end

-- Glides the vertical list down to a row, as a player's drag would.
function M.ScrollTo(index, seconds)
  if vlist ~= nil then vlist:ScrollToWithDuration(index, seconds) end
end

return M
