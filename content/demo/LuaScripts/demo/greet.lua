-- A module of the demo, loaded with require("demo.greet") out of the bundles.
local M = {}

local names = { [10] = "English", [40] = "简体中文" }

function M.Hello()
  local lang = LuaInterface.GetSystemLanguage()
  local text = BrixGameConfig.Inst:GetGameCurrentLanguageText("demo_greeting")
  return (text:gsub("{0}", names[lang] or tostring(lang)))
end

return M
