// Throughput of the bad-word filter on 1 MiB of generated chat text (mixed CJK and Latin with
// punctuation) against 5 000 generated words, beside a baseline measured in the same run: the
// Aho-Corasick automaton of Python's `ahocorasick` module finding every match in the same text.
// The baseline runs in a child Python (BRIX_PYTHON, default /usr/bin/python3) that times its own
// loop; its figures appear as the counters of BM_PyAhoCorasick.
//
// Counters: MB/s counts the UTF-8 bytes of the input (10^6 bytes), ns/unit the time per UTF-16
// code unit. The filter does more than the baseline: UTF-8 decoding and encoding, skipping
// symbols, lower-casing and masking.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filter/BadWordList.h"
#include "filter/BadWordsDetection.h"
#include "filter/Utf16Text.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;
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

Corpus MakeCorpus() {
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
  while (c.text.size() < kTextBytes) {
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
    if (c.text.size() + line.size() + 1 > kTextBytes) break;
    c.text += line;
    c.text += '\n';
    c.lines.push_back(std::move(line));
  }
  c.codeUnits = brix::Utf8ToUtf16(c.text).size();
  return c;
}

const Corpus& TheCorpus() {
  static const Corpus corpus = MakeCorpus();
  return corpus;
}

void InitWordsOnce() {
  static const bool done = [] {
    brix::BadWordsDetection::Init(TheCorpus().words);
    return true;
  }();
  (void)done;
}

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
  size_t masked = 0;
  for (auto _ : state) {
    std::string out = brix::BadWordsDetection::Filter(c.text);
    masked = CountMasked(out);
    benchmark::DoNotOptimize(out);
  }
  SetRates(state, c.text.size(), c.codeUnits);
  state.counters["masked"] = double(masked);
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
best = None
for _ in range(5):
    t0 = time.perf_counter()
    n = 0
    for _m in A.iter(text):
        n += 1
    t = time.perf_counter() - t0
    best = t if best is None or t < best else best
nbytes = len(text.encode("utf-8"))
units = len(text.encode("utf-16-le")) // 2
print(best, nbytes / best / 1e6, best * 1e9 / units, n)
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
BENCHMARK(BM_FilterLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsExistBadWordsLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PyAhoCorasick)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
