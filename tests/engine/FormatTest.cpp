/*
 * Checks composite formatting with a table: each row holds the text Format produced beside the
 * text expected, and one loop compares them.
 */
#include <gtest/gtest.h>

#include "engine/Format.h"

using engine::Format;

TEST(Format, CompositeItems) {
  struct Case {
    std::string got, want;
  };
  // Format runs while the array is being built, so an exception would end the test before any
  // comparison. Width pads to a minimum: "{0,5}" turns 42 into three spaces and 42, and a negative
  // width pads on the right. A tie rounds to even, so 2.5 with F0 gives 2.
  const Case cases[] = {
      {Format("{0}/{1}", "a", 2), "a/2"},
      {Format("{1}{0}{1}", "x", "y"), "yxy"},
      {Format("{0:F2}", 3.14159), "3.14"},
      {Format("{0:F2}", 512 / 1024.0), "0.50"},
      {Format("{0:F0}", 2.5), "2"},
      {Format("{0:N2}", 1234567.891), "1,234,567.89"},
      {Format("{0:N0}", 999), "999"},
      {Format("{0:x2}", 10), "0a"},
      {Format("{0:X2}", 255), "FF"},
      {Format("{0:D3}", 7), "007"},
      // Wider than any fixed buffer: the low digits stay.
      {Format("{0:x40}", 0xabcdef), std::string(34, '0') + "abcdef"},
      {Format("{0:X99}", uint64_t{0xFEDCBA9876543210}), std::string(83, '0') + "FEDCBA9876543210"},
      {Format("{0,5}|{1,-3}|", 42, "a"), "   42|a  |"},
      {Format("{{{0}}}", 1), "{1}"},
      {Format("{0}", true), "True"},
      {Format("{0}", 0.1f), "0.1"},
      {Format("{0}", 1e20), "1E+20"},
      {Format("{0}", -0.0 * 0 + 0.5), "0.5"},
      // Malformed formats never throw and keep what they cannot read.
      {Format("{1}", "only one"), "{1}"},
      {Format("{x} and {0", 1), "{x} and {0"},
      {Format("{-1}", 1), "{-1}"},
      {Format("}{", 1), "}{"},
      {Format("{0:Q}", 5), "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}
