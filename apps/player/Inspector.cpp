/*
 * Joins the HTTP module's request handler to the running game. Handle checks a request, answers
 * page files and the event stream on the calling thread, and sends whatever touches the scene or
 * Lua through OnMain, which queues a job and blocks. BeginFrame, a phase hook and the wrapped
 * renderer stamp the parts of a frame; Service makes one sample of the stamps and then runs the
 * jobs. One mutex guards the queue, the stop flag and both rings. Requests depend on the main loop
 * calling Service, and Stop answers the queued jobs before it stops the server.
 */
#include "player/Inspector.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/App.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "player/InspectorHttp.h"
#include "player/InspectorPage.h"
#include "player/InspectorScene.h"
#include "player/ModuleLoader.h"
#include "script/BrixLuaEngine.h"

namespace player {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kLogLines = 2000;      // kept for a page opened late
constexpr size_t kFrameSamples = 4096;  // more than 10 s at 60 frames a second, or of --fast bursts
// Bounds one OnMain call. Picture makes two in a row, so it can take up to about 20 seconds.
constexpr auto kJobWait = std::chrono::seconds(10);

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

using Answer = HttpAnswer;

Answer JsonAnswer(int status, std::string body) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}
// The reason goes through Json so that quotes and line breaks in it are escaped.
Answer Error(int status, const std::string& why) { return JsonAnswer(status, Json{{"error", why}}.dump()); }

}  // namespace

struct Inspector::Impl {
  // Filled on the server thread, emptied on the main thread.
  struct Job {
    std::function<Answer()> run;
    // Set once, by Service or by Stop: whichever swaps the job out of the queue owes it an answer.
    std::promise<Answer> done;
  };

  const InspectModule* module = nullptr;
  void* server = nullptr;
  std::string address, token;
  int port = 0;
  std::string picturePath;
  PictureRequest picture;

  std::mutex m;
  std::condition_variable changed;  // a log line, a frame sample, or the end
  bool stopping = false;
  std::deque<std::shared_ptr<Job>> jobs;
  struct LogLine {
    uint64_t seq;
    int level;
    std::string text;
  };
  std::deque<LogLine> log;
  // Raised before use, so the first line is number 1 and a cursor of 0 means nothing seen yet.
  uint64_t logSeq = 0;
  struct Sample {
    uint64_t seq;
    int64_t frame;
    double at;  // real time since the start, seconds
    float total, update, late, draw, lua;
    double luaKb;
  };
  std::deque<Sample> samples;
  uint64_t sampleSeq = 0;
  int logHandler = 0;

  // Main thread only.
  SceneIndex scene;
  Clock::time_point frameStart, tweensDone, drawStart, drawEnd;
  double scriptSeconds = 0;
  bool hooked = false;
  int hook = 0;
  Clock::time_point started = Clock::now();

  // For server threads only. Called on the main thread, the wait would hold up the very Service
  // call that has to run the job and end in the 503.
  Answer OnMain(std::function<Answer()> fn) {
    // Shared because the wait below may give up first: the queue then still holds the job, and
    // Service can run it and set a promise that nobody reads.
    auto job = std::make_shared<Job>();
    job->run = std::move(fn);
    auto answer = job->done.get_future();
    {
      std::lock_guard lock(m);
      // Checked under the lock that guards the push, so a job is either refused here or found in
      // the queue by Stop; none is left waiting in between.
      if (stopping) return Error(503, "the player is stopping");
      jobs.push_back(job);
    }
    if (answer.wait_for(kJobWait) != std::future_status::ready)
      return Error(503, "the game did not answer between frames (is it busy in a long call?)");
    return answer.get();
  }

  // Looks the name up exactly as given, so callers pass it in lower case. A missing header gives
  // "", which Allowed then refuses.
  static std::string Header(const HttpRequest& req, const std::string& name) {
    auto it = req.headers.find(name);
    return it == req.headers.end() ? std::string() : it->second;
  }
  static std::string Param(const HttpRequest& req, const std::string& name) {
    auto it = req.params.find(name);
    return it == req.params.end() ? std::string() : it->second;
  }

  bool Allowed(const HttpRequest& req, std::string& why) const {
    // The Host header names where the browser thinks it is: anything but the loopback address is
    // a page that resolved its own name to us.
    const std::string host = Header(req, "host");
    // The port is part of the comparison: on port 8080 "localhost:8080" passes, while "localhost"
    // alone does not.
    const std::string p = ":" + std::to_string(port);
    if (host != "127.0.0.1" + p && host != "localhost" + p && host != "[::1]" + p) {
      why = "refused: the Host header must be 127.0.0.1" + p;
      return false;
    }
    std::string given = Header(req, "x-brix-token");
    // A page load and an EventSource cannot set headers of their own, so the token may come as a
    // query parameter instead.
    if (given.empty()) given = Param(req, "token");
    // The sizes are compared first because CRYPTO_memcmp reads token.size() bytes from both sides.
    // Its running time does not depend on where the bytes differ.
    if (given.size() != token.size() || CRYPTO_memcmp(given.data(), token.data(), token.size()) != 0) {
      why = "refused: a missing or wrong token (open the address the player printed)";
      return false;
    }
    return true;
  }

  // A JSON answer from the main thread; what the job throws becomes a 400 with its text.
  Answer Route(std::function<std::string()> fn) {
    return OnMain([fn = std::move(fn)]() -> Answer {
      // Caught here, ahead of the catch in Service, which would make it a 500: a failure in these
      // routes counts as a bad request.
      try {
        return JsonAnswer(200, fn());
      } catch (const std::exception& e) {
        return Error(400, e.what());
      }
    });
  }

  Answer Handle(const HttpRequest& req);
  std::string Events(uint64_t& logCursor, uint64_t& frameCursor);
  Answer Picture(uint64_t id);
};

// Refuses before looking at the path, so the page itself needs the token too. The routes sit in a
// lambda called on the spot, which brings each of their returns to the one place that adds the
// cache header.
Answer Inspector::Impl::Handle(const HttpRequest& req) {
  std::string why;
  if (!Allowed(req, why)) {
    Answer a;
    a.status = 403;
    a.type = "text/plain";
    a.body = why + "\n";
    return a;
  }
  Answer a = [&]() -> Answer {
    const std::string& path = req.path;
    const bool get = req.method == "GET", post = req.method == "POST";
    // The index is served as "/" and other files under their own names, so "/index.html" matches
    // nothing here and falls through to the 404.
    if (get)
      for (const InspectorFile& f : InspectorFiles())
        if (path == (f.name == "index.html" ? std::string("/") : "/" + std::string(f.name))) {
          Answer page;
          page.type = f.type;
          page.body = std::string(f.text);
          // Searches from the start after each replacement. That ends because the token is made of
          // hex digits and cannot contain the marker.
          for (size_t at; (at = page.body.find("%TOKEN%")) != std::string::npos;)
            page.body.replace(at, 7, token);
          return page;
        }
    if (get && path == "/api/tree") return Route([this] { return scene.Tree(); });
    if (get && path == "/api/object") {
      // A missing or non-numeric id becomes 0.
      const uint64_t id = std::strtoull(Param(req, "id").c_str(), nullptr, 10);
      return Route([this, id] { return scene.Object(id); });
    }
    if (get && path == "/api/picture") return Picture(std::strtoull(Param(req, "id").c_str(), nullptr, 10));
    if (get && path == "/api/events") {
      Answer stream;
      stream.type = "text/event-stream";
      // One pair per stream, kept between calls of the lambda. Starting at 0 sends a newly opened
      // page everything the rings still hold.
      auto cursors = std::make_shared<std::pair<uint64_t, uint64_t>>(0, 0);
      stream.stream = [this, cursors] { return Events(cursors->first, cursors->second); };
      return stream;
    }
    if (!post) return Error(404, "no such page: " + req.method + " " + path);
    // With exceptions off, a malformed body gives a discarded value, which fails the is_object
    // checks below and ends as a 400.
    const Json j = Json::parse(req.body, nullptr, false);
    if (path == "/api/set") {
      // is_object has to come first, since value() throws on other types. A missing key reads as
      // null and fails its type check, and so does a negative id, which is not an unsigned number.
      if (!j.is_object() || !j.value("id", Json()).is_number_unsigned() ||
          !j.value("component", Json()).is_number_unsigned() || !j.value("field", Json()).is_string() ||
          !j.contains("value"))
        return Error(400, "expected {\"id\", \"component\", \"field\", \"value\"}");
      const uint64_t id = j["id"].get<uint64_t>();
      const size_t component = j["component"].get<size_t>();
      // The value travels on as JSON text, so a string keeps its quotes and Set can tell "1" from
      // 1.
      const std::string field = j["field"].get<std::string>(), value = j["value"].dump();
      // Captured by copy: the job may still run after OnMain has timed out and this call's locals
      // are gone.
      return Route([=, this] { return scene.Set(id, component, field, value); });
    }
    if (path == "/api/active") {
      if (!j.is_object() || !j.value("id", Json()).is_number_unsigned() ||
          !j.value("active", Json()).is_boolean())
        return Error(400, "expected {\"id\", \"active\"}");
      const uint64_t id = j["id"].get<uint64_t>();
      const bool on = j["active"].get<bool>();
      return Route([=, this] { return scene.SetActive(id, on); });
    }
    if (path == "/api/lua") {
      if (!j.is_object() || !j.value("code", Json()).is_string())
        return Error(400, "expected {\"code\": \"...\"}");
      std::string code = j["code"].get<std::string>();
      return Route([code = std::move(code)] { return EvalConsoleLine(code); });
    }
    return Error(404, "no such page: " + req.method + " " + path);
  }();
  a.headers.emplace_back("Cache-Control", "no-store");
  return a;
}

// Waits a little for news and returns it as server-sent events; "" once the server stops.
std::string Inspector::Impl::Events(uint64_t& logCursor, uint64_t& frameCursor) {
  std::unique_lock lock(m);
  // The condition is tested before the first wait, so a backlog is returned at once. The 200 ms
  // limit picks up frame samples, which Service adds without a wake-up.
  changed.wait_for(lock, std::chrono::milliseconds(200), [&] {
    return stopping || (!log.empty() && log.back().seq > logCursor) ||
           (!samples.empty() && samples.back().seq > frameCursor);
  });
  if (stopping) return {};
  Json lines = Json::array(), frames = Json::array();
  for (const LogLine& l : log)
    if (l.seq > logCursor) lines.push_back(Json::array({l.seq, l.level, l.text}));
  if (!log.empty()) logCursor = std::max(logCursor, log.back().seq);
  for (const Sample& s : samples)
    if (s.seq > frameCursor)
      frames.push_back(Json::array({s.frame, s.at, s.total, s.update, s.late, s.draw, s.lua, s.luaKb}));
  if (!samples.empty()) frameCursor = std::max(frameCursor, samples.back().seq);
  // The texts are copied by now; turning them into JSON without the lock does not hold up the main
  // loop or the logging threads.
  lock.unlock();
  std::string out;
  // Compact output escapes line breaks, keeping the event on a single data line. Invalid UTF-8 in
  // a log text is replaced, where the default would throw.
  if (!lines.empty())
    out += "event: log\ndata: " + lines.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
  if (!frames.empty()) out += "event: frames\ndata: " + frames.dump() + "\n\n";
  return out.empty() ? ": idle\n\n" : out;  // a comment keeps the stream (and its check) alive
}

Answer Inspector::Impl::Picture(uint64_t id) {
  // Asked for on one main-thread turn, read on a later one: a frame is drawn in between. The
  // request itself is the main thread's (set there after the server started), so it is read there.
  Answer asked = OnMain([this, id]() -> Answer {
    if (!picture)
      return Error(501,
                   "this player draws nothing here (built without SDL, SDL did not load, or --png-at is on)");
    std::error_code ec;
    // Drops the previous picture, so a frame that was not drawn shows up as a missing file and not
    // as an old image.
    std::filesystem::remove(picturePath, ec);
    picture(picturePath);
    Answer a;
    // The rectangle is taken when the picture is asked for and carried over to the final answer
    // below.
    a.headers.emplace_back("X-Brix-Rect", scene.PictureRect(id));
    return a;
  });
  if (asked.status != 200) return asked;
  Answer got = OnMain([this]() -> Answer {
    // Takes the request back before reading, so later frames are not written out as well.
    picture("");
    std::ifstream in(picturePath, std::ios::binary);
    if (!in) return Error(500, "no frame was drawn");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Answer a;
    a.type = "image/png";
    a.body = bytes.str();
    return a;
  });
  if (got.status == 200) got.headers = asked.headers;
  return got;
}

namespace {

// The renderer the app draws with, timed.
class TimedRenderer : public engine::Renderer {
 public:
  // Owns the wrapped renderer but only refers to the Impl, so it must not render once the
  // Inspector is gone.
  TimedRenderer(std::unique_ptr<engine::Renderer> inner, Inspector::Impl& impl)
      : inner_(std::move(inner)), impl_(impl) {}
  void Render() override {
    impl_.drawStart = Clock::now();
    inner_->Render();
    impl_.drawEnd = Clock::now();
  }

 private:
  std::unique_ptr<engine::Renderer> inner_;
  Inspector::Impl& impl_;
};

// Gives 32 hex digits from 16 random bytes. Start turns the exception into its returned message.
std::string RandomToken() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes for the token");
  return engine::HexLower(bytes, sizeof bytes);
}

}  // namespace

Inspector::Inspector() : impl_(std::make_unique<Impl>()) {}

Inspector::~Inspector() { Stop(); }

std::string Inspector::Start(int port, std::string scratch) {
  Impl& s = *impl_;
  try {
    s.token = RandomToken();
  } catch (const std::exception& e) {
    return e.what();
  }
  s.picturePath =
      (std::filesystem::path(scratch) / ("brix-inspect-" + std::to_string(::getpid()) + ".png")).string();
  // Added before the server starts, so lines logged from here on are in the ring when a page
  // opens. The handler refers to the Impl; Stop removes it, also after a Start that failed further
  // down.
  s.logHandler = engine::Log::AddThreadedHandler([&s](const std::string& message, const std::string& stack,
                                                      engine::LogLevel level) {
    std::lock_guard lock(s.m);
    s.log.push_back({++s.logSeq, static_cast<int>(level), stack.empty() ? message : message + "\n" + stack});
    if (s.log.size() > kLogLines) s.log.pop_front();
    s.changed.notify_all();
  });
  using Entry = const InspectModule* (*)();
  std::string why;
  auto entry =
      reinterpret_cast<Entry>(OpenModuleEntry("brix-player-inspect.so", kBrixInspectModuleSymbol, why));
  s.module = entry ? entry() : nullptr;
  if (!s.module) return why.empty() ? "the inspector module gave no entry points" : why;
  // The two names listed are the headers Allowed looks up. The module writes the port it bound
  // into s.port, which both Allowed and the address below rely on when the caller asked for port
  // 0.
  s.server = s.module->start(
      port, [&s](const HttpRequest& req) { return s.Handle(req); }, {"host", "x-brix-token"}, &s.port, &why);
  if (!s.server) return why;
  s.address = "http://127.0.0.1:" + std::to_string(s.port) + "/?token=" + s.token;
  return {};
}

const std::string& Inspector::address() const { return impl_->address; }
const std::string& Inspector::token() const { return impl_->token; }

void Inspector::SetPictureRequest(PictureRequest request) { impl_->picture = std::move(request); }

std::unique_ptr<engine::Renderer> Inspector::WrapRenderer(std::unique_ptr<engine::Renderer> inner) {
  // Without a renderer a headless one is wrapped, so the result is never null.
  if (!inner) inner = std::make_unique<engine::HeadlessRenderer>();
  return std::make_unique<TimedRenderer>(std::move(inner), *impl_);
}

void Inspector::BeginFrame() {
  Impl& s = *impl_;
  // The hook needs an App, which may not exist at the first frame; until it does, each call tries
  // again.
  if (!s.hooked) {
    if (engine::App* app = engine::App::Get()) {
      // After the tweens the per-frame steps are done; what follows is the after-update steps and
      // the UI pass, up to the drawing.
      s.hook = app->AddPhaseHook(engine::FramePhase::Tweens, [&s] { s.tweensDone = Clock::now(); });
      s.hooked = true;
    }
  }
  s.scriptSeconds = 0;
  // The script host adds its time through this static pointer. Service clears it after the frame,
  // and Stop does too, because it points into the Impl.
  brix::BrixLuaEngine::scriptSeconds = &s.scriptSeconds;
  // All four stamps start equal, so a part whose stamp is never set counts as zero length and not
  // as time from an earlier frame.
  s.frameStart = s.tweensDone = s.drawStart = s.drawEnd = Clock::now();
}

void Inspector::Service() {
  Impl& s = *impl_;
  const Clock::time_point end = Clock::now();
  // A frame that drew nothing (no renderer ran) has its drawing at the end of its update.
  if (s.drawStart < s.tweensDone) s.drawStart = s.drawEnd = end;
  double luaKb = 0;
  if (brix::BrixLuaEngine* host = brix::BrixLuaEngine::Inst(); host && host->lua())
    luaKb = static_cast<double>(host->lua()->MemoryBytes()) / 1024.0;
  std::deque<std::shared_ptr<Impl::Job>> jobs;
  {
    std::lock_guard lock(s.m);
    // Parts are in milliseconds. With tweens done at 4, drawing from 6 to 9 and the end at 10, the
    // sample holds total 10, update 4, late 2 and draw 3; the last millisecond appears in the
    // total alone.
    s.samples.push_back({++s.sampleSeq, engine::time().frameCount, Seconds(s.started, end),
                         static_cast<float>(Seconds(s.frameStart, end) * 1e3),
                         static_cast<float>(Seconds(s.frameStart, s.tweensDone) * 1e3),
                         static_cast<float>(Seconds(s.tweensDone, s.drawStart) * 1e3),
                         static_cast<float>(Seconds(s.drawStart, s.drawEnd) * 1e3),
                         static_cast<float>(s.scriptSeconds * 1e3), luaKb});
    if (s.samples.size() > kFrameSamples) s.samples.pop_front();
    // Takes the whole queue at once. A job queued while these run waits for the next Service,
    // which is what puts a frame between the two jobs of Picture.
    jobs.swap(s.jobs);
    // No wake-up for the stream: it takes the samples on its next turn, so a fast loop does not
    // wake it every frame.
  }
  brix::BrixLuaEngine::scriptSeconds = nullptr;
  // Runs without the lock: a job may be slow or write to the log, and the log handler needs the
  // same lock.
  for (auto& job : jobs) {
    Answer a;
    try {
      a = job->run();
    } catch (const std::exception& e) {
      // Keeps the exception out of the main loop and still leaves an answer for the waiting server
      // thread.
      a = Error(500, e.what());
    }
    job->done.set_value(std::move(a));
  }
}

// A second call returns at the flag, so calling it before the destructor does is fine. The
// Inspector cannot be started again afterwards, as the flag stays set.
void Inspector::Stop() {
  Impl& s = *impl_;
  std::deque<std::shared_ptr<Impl::Job>> jobs;
  {
    std::lock_guard lock(s.m);
    if (s.stopping) return;
    s.stopping = true;
    jobs.swap(s.jobs);
    s.changed.notify_all();
  }
  // Done before the server is stopped, since its threads may be blocked in OnMain on these very
  // answers.
  for (auto& job : jobs) job->done.set_value(Error(503, "the player is stopping"));
  if (s.logHandler) engine::Log::RemoveHandler(s.logHandler);
  // The App may already be gone at shutdown, and then there is no hook left to remove.
  if (s.hooked)
    if (engine::App* app = engine::App::Get()) app->RemovePhaseHook(s.hook);
  brix::BrixLuaEngine::scriptSeconds = nullptr;
  if (s.server) s.module->stop(s.server);
  s.server = nullptr;
  std::error_code ec;
  std::filesystem::remove(s.picturePath, ec);
}

}  // namespace player
