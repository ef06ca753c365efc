/*
 * Finds the English wording for a finished Chinese log line. The table pairs message texts with
 * English ones, both with numbered placeholders. On first use each pair is compiled into a
 * Pattern, whose literal parts serve to recognise a line and cut the arguments out of it;
 * EnglishGloss then sets those arguments into the English text. Rows are tried in table order and
 * the first match wins. Table and patterns are built once and only read afterwards, and they hold
 * views rather than copies of the texts.
 */
#include "core/EnglishGloss.h"

#include <algorithm>

namespace brix {

// The left text must equal, character for character, the one the log call uses, as with FromJson's
// error line in BrixUtils.h; otherwise the line finds no match. A row with a longer, more specific
// text must stand before a shorter one that would also match. "继续上次的下载: {0}, 已有 {1} 字节" comes
// before "继续上次的下载: {0}" for this reason: the other way round, the byte count would be swallowed by
// {0} and stay Chinese. The English side may use the placeholders in another order, as the first
// row does.
const std::vector<std::pair<std::string_view, std::string_view>>& EnglishGlossTable() {
  // The views point at string literals, which live for the whole run, so the patterns may keep
  // views into them.
  static const std::vector<std::pair<std::string_view, std::string_view>> table = {
      {"下载太慢(中断下载)：{0} 秒内平均每秒 {1} 字节, 低于 {2}: {3}",
       "download too slow (stopped): {1} bytes per second on average over {0} s, below {2}: {3}"},
      {"远程 Version 文件的签名已过期, 拒绝使用: 签名有效至 {0}, 现在是 {1}",
       "the remote version file's signature has expired, refused: it held until {0}, it is now {1}"},
      {"已从包里修复: {0}", "repaired from the package: {0}"},
      {"从包里修复失败: {0}: {1}", "repair from the package failed: {0}: {1}"},
      {"修复损坏的Bundle: {0} 个, 版本 {1}", "repairing damaged bundles: {0}, version {1}"},
      {"无法修复: 包里没有这个版本, 也没有内容服务器",
       "cannot repair: the package does not hold this version and there is no content server"},
      {"无法修复: {0}", "cannot repair: {0}"},
      {"无法修复: {0}: {1}", "cannot repair: {0}: {1}"},
      {"已从服务器修复: {0}", "repaired from the server: {0}"},
      {"AutoLanguage: 无法找到语言文本，SceneObject: {0}",
       "AutoLanguage: no text found for the language, scene object: {0}"},
      {"BrixStaticConfig.json 解析失败: {0}", "BrixStaticConfig.json could not be parsed: {0}"},
      {"BrixStaticConfig.json 内容为空，无法加载！", "BrixStaticConfig.json is empty and cannot be loaded!"},
      {"BrixStaticConfig.json 已加载1", "BrixStaticConfig.json loaded (the saved copy in the data folder)"},
      {"无法加载 BrixStaticConfig.json，bundleName: {0}",
       "cannot load BrixStaticConfig.json, bundle name: {0}"},
      {"BrixStaticConfig.json 已加载2", "BrixStaticConfig.json loaded (the copy built into the app)"},
      {"EEEEEEEEEEEEERROR 无法加载 BrixStaticConfig.json，bundleName: {0}",
       "ERROR: cannot load BrixStaticConfig.json, bundle name: {0}"},
      {"BrixStaticConfig.json 内容为空，无法保存！", "BrixStaticConfig.json is empty and cannot be saved!"},
      {"BrixStaticConfig.json 已保存到 {0}", "BrixStaticConfig.json saved to {0}"},
      {"配置数据为 null", "the configuration data is null"},
      {"[Config] Languages: 空", "[Config] Languages: none"},
      {"    Texts: 空", "    Texts: none"},
      {"ZelChain异常了：{0}", "a step chain failed: {0}"},
      {"Json 反序列化失败: {0} Type: {1}", "JSON could not be read: {0} Type: {1}"},
      {"未具体实现PackageHandleMap!", "PackageHandleMap is not implemented!"},
      {"屏蔽字加载失败", "the bad-word list could not be loaded"},
      {"屏蔽词数量: {0}", "bad words: {0}"},
      {"Index 行数据有问题: {0}", "a bad line in the bundle index: {0}"},
      {"Index 文件中存在相同的路径: {0}", "the bundle index lists a path twice: {0}"},
      {"Index 文件加载失败！", "the bundle index could not be loaded!"},
      {"Bundle Index 初始化完成", "bundle index ready"},
      {"Index 文件数据为空", "the bundle index is empty"},
      {">>>> 加载Bundle: {0}", ">>>> loading bundle: {0}"},
      {"Bundle 加载失败 {0}, LoadPath: {1}", "bundle could not be loaded {0}, LoadPath: {1}"},
      {"加载依赖Bundle出错，资源 {0}， 主Bundle：{1}， 依赖：{2}",
       "a bundle it needs could not be loaded, asset {0}, main bundle: {1}, needed: {2}"},
      {"加载主Bundle出错，资源：{0}，主Bundle：{1}",
       "the main bundle could not be loaded, asset: {0}, main bundle: {1}"},
      {"从Bundle加载资源失败，资源：{0}，主Bundle：{1}",
       "the asset is not in the bundle, asset: {0}, main bundle: {1}"},
      {"资源转换失败: {0}", "the asset is of another kind: {0}"},
      {"异步加载依赖Bundle失败，资源 {0}， 主Bundle：{1}， 依赖：{2}",
       "a bundle it needs could not be loaded (asynchronous), asset {0}, main bundle: {1}, needed: {2}"},
      {"异步加载主Bundle失败，资源：{0}，主Bundle：{1}",
       "the main bundle could not be loaded (asynchronous), asset: {0}, main bundle: {1}"},
      {"从Bundle异步加载资源失败，资源：{0}，主Bundle：{1}",
       "the asset is not in the bundle (asynchronous), asset: {0}, main bundle: {1}"},
      {"异步加载资源成功：{0}", "asset loaded (asynchronous): {0}"},
      {">>>> 异步加载Bundle: {0}", ">>>> loading bundle (asynchronous): {0}"},
      {"Bundle异步加载成功: {0}", "bundle loaded (asynchronous): {0}"},
      {"Bundle异步加载失败: {0}, LoadPath: {1}",
       "bundle could not be loaded (asynchronous): {0}, LoadPath: {1}"},
      {"所有Bundle和资源已清理完成", "every bundle and asset released"},
      {"已经初始化过了，请先调用ClearAll()方法清理资源！", "already initialised: call ClearAll() first!"},
      {"尝试加载数据: {0}", "loading saved data: {0}"},
      {"数据加载完成: data is null: {0}", "saved data loaded: data is null: {0}"},
      {"保存数据: {0}", "saving data: {0}"},
      {"LocalSave 加载数据: {0}, Path: {1}", "LocalSave loading: {0}, Path: {1}"},
      {"WARNING: BrixLocalSave Key 不存在: {0}", "WARNING: BrixLocalSave has no key: {0}"},
      {"本地数据加载失败: {0}", "saved data could not be loaded: {0}"},
      {"资源管理器初始化完成，开始加载登录界面...", "resource manager ready, opening the login screen..."},
      {"点击:{0}, {1}", "click: {0}, {1}"},
      {"逻辑错误，Item列占用已经超过ScrollView宽度, useSize: {0}, spaceSize: {1}, scrollViewWidth: {2}, "
       "itemWidth: {3}",
       "logic error: the item columns are wider than the scroll view, useSize: {0}, spaceSize: {1}, "
       "scrollViewWidth: {2}, itemWidth: {3}"},
      {"[ShatterImage] 缺少源 Sprite", "[ShatterImage] no source sprite"},
      {">>>>>> 使用[AppConfig]的热更新URL: {0}", ">>>>>> content server from the app configuration: {0}"},
      {">>>>>> 使用[配置]的热更新URL: {0}", ">>>>>> content server from the static configuration: {0}"},
      {"加载 Version 文件: {0}", "loading the version file: {0}"},
      {"Version 文件不存在", "the version file does not exist"},
      {"Version 文件内容为空", "the version file is empty"},
      {"Version 信息加载成功: {0}", "version loaded: {0}"},
      {"读取Version文件出错: {0}", "the version file could not be read: {0}"},
      {"Persistent Bundle 目录已存在，不需要创建", "the data folder's Bundles folder exists already"},
      {"创建 Persistent Bundle 目录", "creating the data folder's Bundles folder"},
      {"删除上次更新留下的临时文件: {0}", "removing a temporary file of the last update: {0}"},
      {"开始Android流程", "starting the Android flow"},
      {"开始非Android流程", "starting the non-Android flow"},
      {"Action>>> 获取远程版本文件: {0}", "Action>>> fetching the server's version file: {0}"},
      {"需要询问用户是否更新，更新流量: {0}", "asking the player before the update, download size: {0}"},
      {"Action>>> 更新Bundle: {0}", "Action>>> updating bundles: {0}"},
      {"Action>>> 校对资源: {0}", "Action>>> checking the content: {0}"},
      {"更新完Bundle后，发现文件不对", "after the update a bundle is not right"},
      {"Action>>> 强制获取远程版本文件: {0}", "Action>>> fetching the server's version file again: {0}"},
      {"远程版本文件下载失败!", "the server's version file could not be downloaded!"},
      {"MD5 不匹配： {0}, FileMD5: {1}, bInfoMD5: {2}", "MD5 mismatch: {0}, FileMD5: {1}, bInfoMD5: {2}"},
      {"本地Bundle文件检完全正确", "every installed bundle checks out"},
      {"没有已安装的 Version 信息, ASSETS_VERSION 保持不变",
       "no installed version, ASSETS_VERSION stays as it is"},
      {"Action>>> 解压: {0}", "Action>>> copying out of the package: {0}"},
      {"Bundle拷贝出错! {0}", "bundle copy failed! {0}"},
      {"Bundle拷贝失败: 包里没有 Version 文件", "bundle copy failed: the package has no version file"},
      {"逻辑错误: 加载包里的 Version 文件失败",
       "logic error: the package's version file could not be loaded"},
      {"包里Bundle版本 <= Persistent Bundle版本，无需解压~",
       "package content version <= installed version, nothing to copy"},
      {"Version 比较出错: {0}", "the versions cannot be compared: {0}"},
      {"包里的Bundle版本 > Persistent Bundle 版本，重新解压",
       "package content version > installed version, copying again"},
      {"包里的 Version 文件获取完成: {0}", "the package's version file was read: {0}"},
      {"异常了: {0}", "failed: {0}"},
      {"开始解压Bundle", "copying the bundles out of the package"},
      {"尝试从 Steaming 拷贝Bundle 到 Persistent", "copying the bundles from the package to the data folder"},
      {"拷贝Bundle， {0} -> {1}", "copying bundle, {0} -> {1}"},
      {"本地Bundle下载失败: {0}, {1}", "reading a bundle of the package failed: {0}, {1}"},
      {"网络停滞(中断下载)：{0} 秒内只收到 {1} 字节: {2}",
       "the network stalled (download stopped): only {1} bytes in {0} seconds: {2}"},
      {"网络出错(等2秒看看)：isHttpError: {0}, isNetworkError: {1}, internetState: {2}",
       "network error (waiting 2 seconds): isHttpError: {0}, isNetworkError: {1}, internetState: {2}"},
      {"网络还是出错(中断更新)：isHttpError: {0}, isNetworkError: {1}, internetState: {2}",
       "network error again (update stopped): isHttpError: {0}, isNetworkError: {1}, internetState: {2}"},
      {"开始下载远程 Version 文件: {0}", "downloading the server's version file: {0}"},
      {"远程Version文件下载失败, 执行回调 {0}",
       "the server's version file could not be downloaded, callback is null: {0}"},
      {"远程 Version 文件签名无效, 拒绝使用: {0}",
       "the server's version file has a bad signature, refused: {0}"},
      {"远程 Version 文件反序列化失败: {0} ({1})", "the server's version file could not be read: {0} ({1})"},
      {"远程 Version 文件反序列化失败: {0}", "the server's version file could not be read: {0}"},
      {"远程 Version 文件比本地旧, 拒绝回退: {0} < {1}",
       "the server's version file is older than the installed one, refused: {0} < {1}"},
      {"远程 Version 文件解析成功, Version: {0}", "the server's version file was read, version: {0}"},
      {"发现强更版本，需要重新下包，进行大版本更新!",
       "the server needs a newer app: install a new package (major update)!"},
      {"本地程序版本: {0}, 远程版本: {1}", "app version: {0}, server version: {1}"},
      {"这次需要热更新", "a content update is needed"},
      {"有需要更新的Bundle", "some bundles need an update"},
      {"远程版本号 {0} <= 本地版本号 {1}，无需更新!",
       "server version {0} <= installed version {1}, no update needed!"},
      {"{0} 下载出错: {1}", "{0} download failed: {1}"},
      {"开始更新Bundle: {0}", "updating bundle: {0}"},
      {"继续上次的下载: {0}, 已有 {1} 字节", "resuming the last download: {0}, {1} bytes there already"},
      {"继续上次的下载: {0}", "resuming the last download: {0}"},
      {"{0} 校验失败, 删除下载: {1}", "{0} failed its check, download removed: {1}"},
      {"无需要更新，前置数据不足: remoteVersionInfo is Null: {0}, updateInfo is Null: {1}",
       "nothing to update, data missing: remoteVersionInfo is Null: {0}, updateInfo is Null: {1}"},
      {"存储空间不足: 需要 {0} 字节, 可用 {1} 字节", "not enough storage: {0} bytes needed, {1} bytes free"},
      {"{0} 更新完成", "{0} updated"},
      {"Bundle信息 {0} | {1}", "bundle MD5 {0} | {1}"},
      {"!!!!!!!!!!! 本地已存在需要更新的 {0}，跳过下载", "!!!!!!!!!!! {0} is here already, download skipped"},
      {"写入远程 Version 文件失败: {0}", "the server's version file could not be written: {0}"},
      {"写入远程 Version 文件", "writing the server's version file"},
  };
  return table;
}

namespace {

// A table text cut at its placeholders: the literal parts and, between them, the index of each
// placeholder ("{0}" and "{0:F2}" alike).
struct Pattern {
  // literals[i] stands before placeholder i and the last one closes the text. They may be empty:
  // "{0} 更新完成" is cut into "" and " 更新完成".
  std::vector<std::string_view> literals;  // one more than placeholders
  // The numbers inside the braces, in order of appearance, which is also the order in which Match
  // fills `args`.
  std::vector<int> placeholders;
  std::string_view english;
};

// For example "拷贝Bundle， {0} -> {1}" gives the literals "拷贝Bundle， ", " -> " and "", and the
// placeholders 0 and 1.
Pattern Compile(std::string_view text, std::string_view english) {
  Pattern p{{}, {}, english};
  // `from` is where the current literal began, `at` where the search goes on. They drift apart at
  // a brace that opens no placeholder, which thus remains part of the literal.
  size_t from = 0, at = 0;
  while ((at = text.find('{', at)) != std::string_view::npos) {
    const size_t close = text.find('}', at);
    if (close == std::string_view::npos || at + 1 >= text.size() || text[at + 1] < '0' ||
        text[at + 1] > '9') {
      ++at;
      continue;
    }
    p.literals.push_back(text.substr(from, at - from));
    // One digit is read, so the indexes a text can use are 0 to 9.
    p.placeholders.push_back(text[at + 1] - '0');
    // Jumping behind the closing brace drops a format such as ":F2"; the message holds the
    // argument already formatted, so the format has no part in matching.
    from = at = close + 1;
  }
  // Pushed even when empty. Match relies on there being one literal more than placeholders, both
  // for front() and for literals[i + 1].
  p.literals.push_back(text.substr(from));
  return p;
}

// Keeps the table's order, on which the choice between overlapping texts depends. Compiling once
// spares each log line the search for braces.
const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> out;
    for (const auto& [text, english] : EnglishGlossTable()) out.push_back(Compile(text, english));
    return out;
  }();
  return patterns;
}

// The arguments of `message` built from `p`, or false when it was not.
bool Match(const Pattern& p, std::string_view message, std::vector<std::string_view>& args) {
  // The caller reuses one vector for all patterns, and a failed attempt may leave some arguments
  // behind.
  args.clear();
  if (!message.starts_with(p.literals.front())) return false;
  size_t at = p.literals.front().size();
  for (size_t i = 0; i < p.placeholders.size(); ++i) {
    // An argument has no mark of its own in the message; it is whatever stands before the literal
    // that follows it.
    const std::string_view next = p.literals[i + 1];
    const bool last = i + 1 == p.placeholders.size();
    size_t end;
    // The last argument is measured from the end, so it may itself contain the closing literal.
    // The size test comes first because the opening and closing literals must not share
    // characters; without it `end` could fall before `at` and the length below would wrap around.
    if (last) {
      // The last argument runs to where the text's closing literal begins.
      if (message.size() < at + next.size() || !message.ends_with(next)) return false;
      end = message.size() - next.size();
    } else {
      // Earlier arguments stop at the first occurrence of the next literal, and no longer fit is
      // tried. "拷贝Bundle， a -> b -> c" therefore yields "a" and "b -> c". Between two adjacent
      // placeholders the literal is empty: the first gets nothing and the text goes to the one
      // after it.
      end = next.empty() ? at : message.find(next, at);
      if (end == std::string_view::npos) return false;
    }
    args.push_back(message.substr(at, end - at));
    at = end + next.size();
  }
  // With placeholders, the closing literal has already been checked. Without any, only the
  // beginning was compared, so the lengths must agree too: "写入远程 Version 文件" also begins the line
  // "写入远程 Version 文件失败: x", which must not match it.
  return p.placeholders.empty() ? message.size() == at : true;
}

}  // namespace

// The message must match a text from its first character to its last, so anything put in front of
// it prevents the match unless the text begins with a placeholder. Arguments are copied as they
// are; Chinese inside them stays Chinese. nullopt means that no row fits or that the line is plain
// ASCII.
std::optional<std::string> EnglishGloss(std::string_view message) {
  // Every text of the table has a character outside ASCII; most lines have none.
  if (std::none_of(message.begin(), message.end(),
                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    return std::nullopt;
  // Views into `message`, used only during this call; the result is a string of its own.
  std::vector<std::string_view> args;
  for (const auto& p : Patterns()) {
    if (!Match(p, message, args)) continue;
    std::string out;
    const std::string_view e = p.english;
    for (size_t i = 0; i < e.size(); ++i) {
      // Here a placeholder is exactly three characters, "{n}". Unlike in the left text, a format
      // is not understood, and "{0:F2}" would be copied out literally.
      if (e[i] == '{' && i + 2 < e.size() && e[i + 1] >= '0' && e[i + 1] <= '9' && e[i + 2] == '}') {
        const int n = e[i + 1] - '0';
        // `args` is sorted by appearance, not by number, so the number is looked up first. In a
        // text that reads "{1} of {0}", 0 is found at k = 1 and args[1] is written. A number the
        // left text lacks writes nothing, and one it repeats takes its first occurrence.
        for (size_t k = 0; k < p.placeholders.size(); ++k)
          if (p.placeholders[k] == n) {
            out += args[k];
            break;
          }
        // Together with the loop's own step this passes over all three characters.
        i += 2;
      } else {
        out += e[i];
      }
    }
    return out;
  }
  // Reached by lines with non-ASCII characters that fit no row, for instance a Chinese text not
  // entered in the table.
  return std::nullopt;
}

}  // namespace brix
