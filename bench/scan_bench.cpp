// Times the scans of a bulletin's bytes alone on given bulletins (a corpus
// kept by whole_run_bench.sh --keep, say): the search for line ends, one
// search begun at each line against one pass over the whole text, and the
// keyword scan of the lines, once for each way this build has of
// classifying a line's bytes. The ways must agree.
//
//   korvada_scan_bench [--repeats N] FILE_OR_DIR...
//
// Per way: what it found and the median milliseconds of one pass.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "dos/line_stops.h"
#include "harvest/keyword_scan.h"
#include "harvest/sse2_classifier.h"
#include "harvest/table_classifier.h"

using namespace korvada;

namespace {

// The lines as the collection takes them: split at CR LF, cut to 80; and
// the file's bytes added to `whole`.
void AddLines(const std::filesystem::path& path,
              std::vector<std::string>& lines, std::string& whole) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)),
                         std::istreambuf_iterator<char>());
  whole += text;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, std::min<size_t>(end - at, 80)));
    at = end + 2;
  }
}

// The CR, LF and Ctrl-Z bytes of `text`, found one search a line: the
// search after a CR LF begins past its LF.
size_t StopsLineByLine(std::string_view text) {
  size_t stops = 0;
  const char* const end = text.data() + text.size();
  for (const char* at = dos::FindLineStop(text.data(), end); at != end;) {
    const bool cr_lf = at[0] == '\r' && end - at >= 2 && at[1] == '\n';
    stops += cr_lf ? 2 : 1;
    at = dos::FindLineStop(at + (cr_lf ? 2 : 1), end);
  }
  return stops;
}

size_t StopsInOnePass(std::string_view text) {
  size_t stops = 0;
  dos::ForEachLineStop(text.data(), text.data() + text.size(),
                       [&](const char*) {
                         ++stops;
                         return true;
                       });
  return stops;
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 15;
  std::vector<std::string> lines;
  std::string whole;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeats" && i + 1 < argc) {
      repeats = std::atoi(argv[++i]);
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        AddLines(entry.path(), lines, whole);
      }
    } else {
      AddLines(arg, lines, whole);
    }
  }
  if (lines.empty()) {
    std::fprintf(stderr, "usage: %s [--repeats N] FILE_OR_DIR...\n", argv[0]);
    return 2;
  }
  const auto median = [&](const std::function<void()>& run) {
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) times.push_back(bench::TimeMs(run));
    return bench::Median(times);
  };
  size_t by_line = 0;
  size_t in_one_pass = 0;
  const double line_ms = median([&] { by_line = StopsLineByLine(whole); });
  const double pass_ms = median([&] { in_one_pass = StopsInOnePass(whole); });
  std::printf(
      "%zu bytes: line ends by line %zu in %.2f ms, in one pass %zu "
      "in %.2f ms\n",
      whole.size(), by_line, line_ms, in_one_pass, pass_ms);
  if (by_line != in_one_pass) {
    std::fprintf(stderr, "the searches disagree\n");
    return 1;
  }
  struct Way {
    const char* name;
    keyword_scan::ClassifyLine classify;
  };
  std::vector<Way> ways = {{"table", keyword_scan::ClassifyLineByTable}};
#if defined(__SSE2__)
  ways.push_back({"SSE2", keyword_scan::ClassifyLineBySse2});
#endif
  std::printf("%zu lines\n", lines.size());
  long expected = -1;
  for (const Way& way : ways) {
    long found = 0;
    const double ms = median([&] {
      found = 0;
      KeywordSpans spans;
      for (const std::string& line : lines) {
        found += keyword_scan::FindKeywordsByMasks(line, spans, way.classify);
      }
    });
    std::printf("%-6s %8ld keywords %8.2f ms\n", way.name, found, ms);
    if (expected >= 0 && found != expected) {
      std::fprintf(stderr, "the ways disagree\n");
      return 1;
    }
    expected = found;
  }
  return 0;
}
