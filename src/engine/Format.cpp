#include "engine/Format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace engine {
namespace {

// The shortest digits depend on the type they must read back as: 0.1f gives "0.1" as a float but
// "0.10000000149011612" as a double, so `single` must tell what the value was.
std::string Shortest(double d, bool single) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                  : std::to_chars(buf, buf + sizeof buf, d);
  // to_chars writes no terminating NUL; the end comes from the pointer it returns.
  std::string s(buf, r.ptr);
  // Upper-case exponent with an explicit sign, as in "1E+20".
  if (auto e = s.find('e'); e != std::string::npos) {
    s[e] = 'E';
    if (e + 1 < s.size() && s[e + 1] != '-' && s[e + 1] != '+') s.insert(e + 1, 1, '+');
  }
  return s;
}

std::string Fixed(double d, int decimals) {
  // Large enough for any double: a sign, 309 digits, a point and the 99 decimals that ParseItem
  // allows make 410 characters.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, d);
  std::string s = buf;
  // Rounding can leave a sign on zero: -0.001 with two decimals prints "-0.00" and becomes "0.00".
  // "-0.01" has another digit and keeps its sign.
  if (s == "-0" || (s.starts_with("-0.") && s.find_first_not_of("0.", 1) == std::string::npos))
    s.erase(0, 1);  // no negative zero
  return s;
}

std::string Grouped(double d, int decimals) {
  std::string s = Fixed(d, decimals);
  size_t start = (s[0] == '-') ? 1 : 0;
  size_t end = s.find('.');
  if (end == std::string::npos) end = s.size();
  std::string out = s.substr(0, start);
  for (size_t i = start; i < end; ++i) {
    out += s[i];
    // `left` counts the whole digits still to come, so a comma falls before each full group of
    // three: 1234567.891 with two decimals gives "1,234,567.89".
    size_t left = end - i - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  out.append(s, end, std::string::npos);
  return out;
}

// `digits` led by zeros to at least `width` characters.
std::string ZeroPadded(std::string digits, int width) {
  // The signed comparison matters: a width of -1, meaning no precision was given, must count as
  // smaller than any length.
  if (static_cast<int>(digits.size()) >= width) return digits;
  return std::string(static_cast<size_t>(width) - digits.size(), '0') + digits;
}

// Splits "F2" into the kind 'F' and precision 2; "F" alone leaves -1, so the caller picks its
// default. Trailing characters or a precision above 99 fail the whole item, and the value then
// prints in its default form.
bool ParseItem(std::string_view item, char& kind, int& precision) {
  if (item.empty()) return false;
  kind = item[0];
  precision = -1;
  if (item.size() > 1) {
    int p = 0;
    auto r = std::from_chars(item.data() + 1, item.data() + item.size(), p);
    if (r.ec != std::errc() || r.ptr != item.data() + item.size() || p > 99) return false;
    precision = p;
  }
  return true;
}

}  // namespace

std::string ToText(double d) { return Shortest(d, false); }
std::string ToText(float f) { return Shortest(f, true); }

std::string HexLower(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '\0');
  for (size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::string FormatArg::ToString(std::string_view item) const {
  char kind = 0;
  int prec = -1;
  const bool hasItem = ParseItem(item, kind, prec);
  // An empty result means no item applied to a floating value, which tells the visitor below to
  // use Shortest. F and N work on the double, while D and X use the integer itself.
  auto numeric = [&](double d, bool isInt, int64_t iv, uint64_t uv, bool isUnsigned) -> std::string {
    if (hasItem) {
      switch (kind) {
        case 'F':
        case 'f':
          return Fixed(d, prec < 0 ? 2 : prec);
        case 'N':
        case 'n':
          return Grouped(d, prec < 0 ? 2 : prec);
        case 'D':
        case 'd':
          if (isInt) {
            // Negating the lowest int64 directly would overflow, so one is added before the
            // negation and again after it, unsigned: -5 becomes 4, then 5.
            std::string digits =
                isUnsigned ? std::to_string(uv) : std::to_string(iv < 0 ? -(iv + 1) + 1ULL : iv);
            // The sign is put on after the padding, so D3 turns -5 into "-005".
            return (!isUnsigned && iv < 0 ? "-" : "") + ZeroPadded(std::move(digits), prec);
          }
          break;
        case 'x':
        case 'X':
          if (isInt) {
            // Padded by hand: a precision of up to 99 digits does not fit a fixed buffer.
            char buf[17];
            // A negative number shows its two's complement bits: -1 becomes sixteen f digits,
            // which with the NUL fill the buffer exactly.
            uint64_t u = isUnsigned ? uv : static_cast<uint64_t>(iv);
            std::snprintf(buf, sizeof buf, kind == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(u));
            return ZeroPadded(buf, prec);
          }
          break;
        default:
          break;
      }
    }
    if (isInt) return isUnsigned ? std::to_string(uv) : std::to_string(iv);
    return std::string();
  };
  return std::visit(
      [&](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::monostate>)
          return "";
        else if constexpr (std::is_same_v<V, bool>)
          return v ? "True" : "False";
        else if constexpr (std::is_same_v<V, std::string>)
          return v;
        else if constexpr (std::is_same_v<V, int64_t>)
          return numeric(double(v), true, v, 0, false);
        else if constexpr (std::is_same_v<V, uint64_t>)
          return numeric(double(v), true, 0, v, true);
        else {
          std::string s = numeric(double(v), false, 0, 0, false);
          return s.empty() ? Shortest(v, std::is_same_v<V, float>) : s;
        }
      },
      v_);
}

std::string FormatList(std::string_view f, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(f.size() + 16 * args.size());
  size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    // "}}" becomes one brace, and a lone "}" outside an item is kept as it is.
    if (c == '}') {
      out += '}';
      i += (i + 1 < f.size() && f[i + 1] == '}') ? 2 : 1;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    size_t close = f.find('}', i + 1);
    if (close == std::string_view::npos) {  // unterminated item: keep the rest as written
      out.append(f.substr(i));
      break;
    }
    std::string_view body = f.substr(i + 1, close - i - 1);
    std::string_view item;
    // The item text is split off first, so a comma after the colon belongs to it and is not taken
    // for an alignment.
    if (auto colon = body.find(':'); colon != std::string_view::npos) {
      item = body.substr(colon + 1);
      body = body.substr(0, colon);
    }
    int align = 0;
    bool ok = true;
    if (auto comma = body.find(','); comma != std::string_view::npos) {
      std::string_view a = body.substr(comma + 1);
      while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
      auto r = std::from_chars(a.data(), a.data() + a.size(), align);
      // The whole text must be a number, and the bounds keep a pattern from asking for huge
      // padding.
      ok = r.ec == std::errc() && r.ptr == a.data() + a.size() && align > -1000 && align < 1000;
      body = body.substr(0, comma);
    }
    while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    size_t index = 0;
    // The index is unsigned, so "{-1}" fails to parse and stays as written, as does an index past
    // the arguments.
    auto r = std::from_chars(body.data(), body.data() + body.size(), index);
    ok = ok && !body.empty() && r.ec == std::errc() && r.ptr == body.data() + body.size() &&
         index < args.size();
    if (!ok) {
      out.append(f.substr(i, close - i + 1));
    } else {
      std::string s = args[index].ToString(item);
      size_t width = static_cast<size_t>(align < 0 ? -align : align);
      // Width counts bytes, not visible characters, and never shortens the text. For 42, "{0,5}"
      // puts three spaces before it and "{0,-5}" three after it.
      if (s.size() < width) {
        if (align > 0)
          s.insert(0, width - s.size(), ' ');
        else
          s.append(width - s.size(), ' ');
      }
      out += s;
    }
    // Scanning resumes after the item, so braces inside an argument's text are never expanded.
    i = close + 1;
  }
  return out;
}

}  // namespace engine
