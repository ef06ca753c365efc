// Throughput of the bad-word filter on generated chat text (mixed CJK and Latin with
// punctuation, 1 KiB to 10 MiB) against 5 000 generated words, beside two baselines measured in
// the same run on the same text and words: Hyperscan's block-mode matching of all words
// caseless (every match reported), at every text size from 1 KiB to 10 MiB and with 100, 10 000
// and 100 000 words; and, on 1 MiB, the Aho-Corasick automaton of Python's `ahocorasick` module
// finding every match, driven from Python. The Python baseline runs in a child Python
// (BRIX_PYTHON, default /usr/bin/python3) that times its own loop (the median of five); its
// figures appear as the counters of BM_PyAhoCorasick.
//
// Counters: MB/s counts the UTF-8 bytes of the input (10^6 bytes), ns/unit the time per UTF-16
// code unit. The filter does more than the baseline: UTF-8 decoding and encoding, skipping
// symbols, lower-casing and masking.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef BRIX_BENCH_HYPERSCAN
#include <hs/hs.h>
#endif

#include "filter/BadWordList.h"
#include "filter/BadWordsDetection.h"
#include "filter/Utf16Text.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;
constexpr size_t kLongestText = 10 << 20;
constexpr int kWords = 5000;
constexpr int kCjkPool = 3000;  // distinct ideographs in words and text

struct Corpus {
  std::string text;                // the whole text, lines separated by '\n'
  std::vector<std::string> lines;  // the same text as chat lines
  std::vector<std::string> words;
  size_t codeUnits = 0;
};

// Deterministic on every platform: the engine is fully specified and only `%` maps its output.
struct Gen {
  std::mt19937 rng{20261223};
  uint32_t Below(uint32_t n) { return rng() % n; }
  std::string Cjk() { return brix::Utf16ToUtf8(std::u16string(1, char16_t(0x4E00 + Below(kCjkPool)))); }
  std::string Latin(int len, bool capital) {
    std::string s;
    for (int i = 0; i < len; ++i) s.push_back(char((i == 0 && capital ? 'A' : 'a') + Below(26)));
    return s;
  }
};

const char* const kPunct[] = {" ",  " ",  ", ", ". ", "! ", "? ", "-", "…",
                              "，", "。", "！", "？", "、", "~",  "“", "”"};

Corpus MakeCorpus(size_t textBytes) {
  Corpus c;
  Gen g;
  for (int i = 0; i < kWords; ++i) {
    if (g.Below(10) < 7) {
      std::string w;
      for (int n = 2 + int(g.Below(3)); n > 0; --n) w += g.Cjk();
      c.words.push_back(w);
    } else {
      c.words.push_back(g.Latin(4 + int(g.Below(5)), false));
    }
  }
  while (c.text.size() < textBytes) {
    std::string line;
    const size_t target = 40 + g.Below(120);
    while (line.size() < target) {
      const uint32_t kind = g.Below(20);
      if (kind < 12) {
        for (int n = 1 + int(g.Below(6)); n > 0; --n) line += g.Cjk();
      } else if (kind < 18) {
        line += g.Latin(2 + int(g.Below(7)), g.Below(4) == 0);
      } else {
        // A listed word, sometimes with a symbol between its first characters.
        std::string w = c.words[g.Below(kWords)];
        if (g.Below(2) == 0 && static_cast<unsigned char>(w[0]) >= 0x80) w.insert(3, kPunct[g.Below(16)]);
        line += w;
      }
      line += kPunct[g.Below(16)];
    }
    if (c.text.size() + line.size() + 1 > textBytes) break;
    c.text += line;
    c.text += '\n';
    c.lines.push_back(std::move(line));
  }
  c.codeUnits = brix::Utf8ToUtf16(c.text).size();
  return c;
}

const Corpus& TheCorpus() {
  static const Corpus corpus = MakeCorpus(kTextBytes);
  return corpus;
}

// The first `bytes` of a longer text made the same way (the generator's stream is the same, so
// each is a prefix of the next), cut after a whole line.
std::string TextOf(size_t bytes) {
  static const Corpus longest = MakeCorpus(kLongestText);
  const size_t end = longest.text.rfind('\n', bytes - 1);
  return longest.text.substr(0, end == std::string::npos ? bytes : end + 1);
}

// The corpus's words, then more made the same way from a stream of their own, so each list is
// a prefix of the next and the text holds words of every list.
const std::vector<std::string>& WordsOf(size_t count) {
  static std::map<size_t, std::vector<std::string>> lists;
  auto& list = lists[count];
  if (list.empty()) {
    const auto& base = TheCorpus().words;
    list.assign(base.begin(), base.begin() + std::ptrdiff_t(std::min(count, base.size())));
    Gen g;
    g.rng.seed(20270104);
    while (list.size() < count) {
      if (g.Below(10) < 7) {
        std::string w;
        for (int n = 2 + int(g.Below(3)); n > 0; --n) w += g.Cjk();
        list.push_back(std::move(w));
      } else {
        list.push_back(g.Latin(4 + int(g.Below(5)), false));
      }
    }
  }
  return list;
}

// The filter holds one list at a time; each benchmark asks for the one it measures.
void UseWords(size_t count) {
  static size_t current = 0;
  if (current == count) return;
  brix::BadWordsDetection::Init(WordsOf(count));
  current = count;
}

void InitWordsOnce() { UseWords(kWords); }

void SetRates(benchmark::State& state, size_t bytes, size_t units) {
  const double n = double(state.iterations());
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
  state.counters["MB"] = benchmark::Counter(n * double(bytes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["per_unit"] =
      benchmark::Counter(n * double(units), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

size_t CountMasked(const std::string& s) {
  size_t n = 0;
  for (char ch : s) n += ch == '*';
  return n;
}

void BM_Filter(benchmark::State& state) {
  InitWordsOnce();
  const Corpus& c = TheCorpus();
  for (auto _ : state) benchmark::DoNotOptimize(brix::BadWordsDetection::Filter(c.text));
  SetRates(state, c.text.size(), c.codeUnits);
  // Counted once, outside the timed loop: the peers' loops do nothing beside their matching.
  state.counters["masked"] = double(CountMasked(brix::BadWordsDetection::Filter(c.text)));
}

// The same on texts from 1 KiB to 10 MiB: the cost per unit should not depend on the length.
void BM_FilterSize(benchmark::State& state) {
  InitWordsOnce();
  const std::string text = TextOf(size_t(state.range(0)));
  const size_t units = brix::Utf8ToUtf16(text).size();
  for (auto _ : state) benchmark::DoNotOptimize(brix::BadWordsDetection::Filter(text));
  SetRates(state, text.size(), units);
}

// The UTF-16 entry point on the same texts: its cost per unit should not depend on the length
// either.
void BM_FilterUtf16Size(benchmark::State& state) {
  InitWordsOnce();
  const std::string text8 = TextOf(size_t(state.range(0)));
  const std::u16string text = brix::Utf8ToUtf16(text8);
  for (auto _ : state) benchmark::DoNotOptimize(brix::BadWordsDetection::Tables().Filter(text));
  SetRates(state, text8.size(), text.size());
}

// Text size by list size, each beside Hyperscan's figure for the same pair.
void BM_FilterGrid(benchmark::State& state) {
  UseWords(size_t(state.range(1)));
  const std::string text = TextOf(size_t(state.range(0)));
  const size_t units = brix::Utf8ToUtf16(text).size();
  for (auto _ : state) benchmark::DoNotOptimize(brix::BadWordsDetection::Filter(text));
  SetRates(state, text.size(), units);
}

void BM_FilterLines(benchmark::State& state) {
  InitWordsOnce();
  const Corpus& c = TheCorpus();
  for (auto _ : state)
    for (const std::string& line : c.lines) benchmark::DoNotOptimize(brix::BadWordsDetection::Filter(line));
  SetRates(state, c.text.size(), c.codeUnits);
}

// A whole text almost always holds a word early on, so the check is measured per chat line.
void BM_IsExistBadWordsLines(benchmark::State& state) {
  InitWordsOnce();
  const Corpus& c = TheCorpus();
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (const std::string& line : c.lines) hits += brix::BadWordsDetection::IsExistBadWords(line);
  }
  SetRates(state, c.text.size(), c.codeUnits);
  state.counters["lines"] = double(c.lines.size());
  state.counters["hits"] = double(hits);
}

// The matching alone, on UTF-16 text already converted.
void BM_DetectUtf16(benchmark::State& state) {
  InitWordsOnce();
  const Corpus& c = TheCorpus();
  const std::u16string text = brix::Utf8ToUtf16(c.text);
  for (auto _ : state) benchmark::DoNotOptimize(brix::BadWordsDetection::Tables().Filter(text));
  SetRates(state, c.text.size(), c.codeUnits);
}

#ifdef BRIX_BENCH_HYPERSCAN
// Every word as a literal, caseless, in UTF-8 mode; every match is reported to the callback.
// One database per list, compiled once.
struct HsDatabase {
  hs_database_t* db = nullptr;
  hs_scratch_t* scratch = nullptr;
  std::string error;
};

const HsDatabase& HsFor(size_t count) {
  static std::map<size_t, HsDatabase> dbs;
  auto [it, fresh] = dbs.try_emplace(count);
  if (!fresh) return it->second;
  std::vector<std::string> patterns;
  for (const std::string& w : WordsOf(count)) {
    std::string p;
    for (char ch : w) {
      if (static_cast<unsigned char>(ch) < 0x80 && !std::isalnum(static_cast<unsigned char>(ch))) p += '\\';
      p += ch;
    }
    patterns.push_back(std::move(p));
  }
  std::vector<const char*> expressions;
  std::vector<unsigned> flags, ids;
  for (size_t i = 0; i < patterns.size(); ++i) {
    expressions.push_back(patterns[i].c_str());
    flags.push_back(HS_FLAG_CASELESS | HS_FLAG_UTF8);
    ids.push_back(unsigned(i));
  }
  hs_compile_error_t* error = nullptr;
  if (hs_compile_multi(expressions.data(), flags.data(), ids.data(), unsigned(expressions.size()),
                       HS_MODE_BLOCK, nullptr, &it->second.db, &error) != HS_SUCCESS) {
    it->second.error = error ? error->message : "hs_compile_multi failed";
    hs_free_compile_error(error);
  } else {
    hs_alloc_scratch(it->second.db, &it->second.scratch);
  }
  return it->second;
}

void HsScan(benchmark::State& state, const std::string& text, size_t count) {
  const HsDatabase& hs = HsFor(count);
  if (!hs.db) {
    state.SkipWithError(hs.error.c_str());
    return;
  }
  size_t matches = 0;
  auto onMatch = [](unsigned, unsigned long long, unsigned long long, unsigned, void* ctx) -> int {
    ++*static_cast<size_t*>(ctx);
    return 0;
  };
  for (auto _ : state) {
    matches = 0;
    hs_scan(hs.db, text.data(), unsigned(text.size()), 0, hs.scratch, onMatch, &matches);
    benchmark::DoNotOptimize(matches);
  }
  SetRates(state, text.size(), brix::Utf8ToUtf16(text).size());
  state.counters["matches"] = double(matches);
}

void BM_Hyperscan(benchmark::State& state) { HsScan(state, TheCorpus().text, kWords); }
BENCHMARK(BM_Hyperscan)->Unit(benchmark::kMillisecond);

void BM_HyperscanGrid(benchmark::State& state) {
  HsScan(state, TextOf(size_t(state.range(0))), size_t(state.range(1)));
}
#endif

constexpr const char* kPythonBaseline = R"PY(
import sys, time, ahocorasick
folder = sys.argv[1]
text = open(folder + "/text.txt", encoding="utf-8").read()
words = open(folder + "/words.txt", encoding="utf-8").read().split("\n")
A = ahocorasick.Automaton()
for w in words:
    if w:
        A.add_word(w, len(w))
A.make_automaton()
times = []
for _ in range(5):
    t0 = time.perf_counter()
    n = 0
    for _m in A.iter(text):
        n += 1
    times.append(time.perf_counter() - t0)
median = sorted(times)[len(times) // 2]
nbytes = len(text.encode("utf-8"))
units = len(text.encode("utf-16-le")) // 2
print(median, nbytes / median / 1e6, median * 1e9 / units, n)
)PY";

void BM_PyAhoCorasick(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  const auto folder =
      std::filesystem::temp_directory_path() / ("brix_bench_filter_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "text.txt", std::ios::binary) << c.text;
  {
    std::ofstream words(folder / "words.txt", std::ios::binary);
    for (const std::string& w : c.words) words << w << '\n';
  }
  std::ofstream(folder / "baseline.py", std::ios::binary) << kPythonBaseline;
  const char* python = std::getenv("BRIX_PYTHON");
  const std::string cmd = std::string(python ? python : "/usr/bin/python3") + " '" +
                          (folder / "baseline.py").string() + "' '" + folder.string() + "' 2>&1";
  std::string output;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) output += buf;
    if (pclose(p) != 0) output = "failed: " + output;
  }
  std::filesystem::remove_all(folder);

  double seconds = 0, mbps = 0, nsPerUnit = 0, matches = 0;
  std::istringstream in(output);
  if (!(in >> seconds >> mbps >> nsPerUnit >> matches)) {
    state.SkipWithError(("python baseline: " + output).c_str());
    return;
  }
  for (auto _ : state) state.SetIterationTime(seconds);
  SetRates(state, c.text.size(), c.codeUnits);
  state.counters["matches"] = matches;
  // Python's own figures, to check the rates above against.
  state.counters["py_MB_per_s"] = mbps;
  state.counters["py_ns_per_unit"] = nsPerUnit;
}

}  // namespace

BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSize)
    ->Arg(1 << 10)
    ->Arg(16 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterUtf16Size)->Arg(16 << 10)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilterLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsExistBadWordsLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyAhoCorasick)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Grouped by list, so each list is loaded and compiled once.
constexpr int64_t kGridTexts[] = {1 << 10, 64 << 10, 1 << 20, 10 << 20};
constexpr int64_t kGridWords[] = {100, 10000, 100000};
const bool kGrid = [] {
  for (int64_t words : kGridWords) {
    for (int64_t bytes : kGridTexts)
      benchmark::RegisterBenchmark("BM_FilterGrid", BM_FilterGrid)
          ->Args({bytes, words})
          ->Unit(benchmark::kMicrosecond);
#ifdef BRIX_BENCH_HYPERSCAN
    for (int64_t bytes : kGridTexts)
      benchmark::RegisterBenchmark("BM_HyperscanGrid", BM_HyperscanGrid)
          ->Args({bytes, words})
          ->Unit(benchmark::kMicrosecond);
#endif
  }
  return true;
}();

BENCHMARK_MAIN();
