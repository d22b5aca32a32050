// ParseNumber against a reference written from the grammar (optional sign,
// decimal up to 2147483647 or "$" and hex up to FFFFFFFF, "-" negating in
// 32 bits), and -d on a whole command line: the low 16 bits are the age,
// anything else is reported and leaves the default.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "run/command_line.h"
#include "test_support.h"
#include "text/number.h"
#include "work/stops.h"

namespace korvada {
namespace {

using fuzzing::Check;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
unsigned DigitValue(char c) {
  if (IsDecimalDigit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

std::optional<std::uint32_t> ReferenceNumber(std::string_view text,
                                             bool allow_leading_spaces) {
  if (allow_leading_spaces) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  }
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const bool hex = text.starts_with('$');
  if (hex) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (!(hex ? IsHexDigit(c) : IsDecimalDigit(c))) return std::nullopt;
  }
  // Leading zeros never overflow; more significant digits than the limit
  // has always do.
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.size() > (hex ? 8u : 10u)) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) value = value * (hex ? 16 : 10) + DigitValue(c);
  if (value > (hex ? 0xFFFFFFFFu : 0x7FFFFFFFu)) return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(value);
  return negative ? ~bits + 1 : bits;
}

void CheckDaysOption(std::string_view text) {
  const std::string argument = "-d" + std::string(text);
  // An option is looked at on its first 80 characters only.
  const std::optional<std::uint32_t> days =
      ReferenceNumber(text.substr(0, 78), false);
  testing::ConsoleCapture console;
  RunSettings settings;
  try {
    settings = ParseCommandLine({argument, "DIR", "OUT"});
  } catch (const ProgramExit&) {
    Check(false, "-d never ends the run");
  }
  Check(settings.NameCount == 2 && settings.OutputName == "OUT",
        "the names stay");
  if (days) {
    Check(settings.MaxAge == (*days & 0xFFFF), "-d takes the low 16 bits");
    Check(console.text().empty(), "an accepted -d is silent");
  } else {
    Check(settings.MaxAge == 30, "a rejected -d keeps the default");
    Check(console.text() == "unknown Parameter {" + argument + "} ignored\n",
          "a rejected -d is reported as typed");
  }
}

}  // namespace
}  // namespace korvada

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace korvada;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool spaces : {false, true}) {
    Check(ParseNumber(text, spaces) == ReferenceNumber(text, spaces),
          spaces ? "ParseNumber with leading spaces" : "ParseNumber");
  }
  CheckDaysOption(text);
  return 0;
}
