// Times the keyword scan alone on the lines of given bulletins (a corpus
// kept by whole_run_bench.sh --keep, say), once for each way this build and
// CPU have of classifying a line's bytes. Each way must find as many
// keywords as the others.
//
//   korvada_scan_bench [--repeats N] FILE_OR_DIR...
//
// Per way: the keywords found and the median milliseconds of one pass.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "harvest/keyword.h"

using namespace korvada;

namespace {

// The lines as the collection takes them: split at CR LF, cut to 80.
void AddLines(const std::filesystem::path& path,
              std::vector<std::string>& lines) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)),
                         std::istreambuf_iterator<char>());
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, std::min<size_t>(end - at, 80)));
    at = end + 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int repeats = 15;
  std::vector<std::string> lines;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repeats" && i + 1 < argc) {
      repeats = std::atoi(argv[++i]);
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        AddLines(entry.path(), lines);
      }
    } else {
      AddLines(arg, lines);
    }
  }
  if (lines.empty()) {
    std::fprintf(stderr, "usage: %s [--repeats N] FILE_OR_DIR...\n", argv[0]);
    return 2;
  }
  struct Way {
    const char* name;
    keyword_scan::ClassifyLine classify;
  };
  std::vector<Way> ways = {{"table", keyword_scan::ClassifyLineByTable}};
#if defined(__SSE2__)
  ways.push_back({"SSE2", keyword_scan::ClassifyLineBySse2});
#endif
  if (const auto avx2 = keyword_scan::Avx2ClassifyLine()) {
    ways.push_back({"AVX2", avx2});
  }
  std::printf("%zu lines\n", lines.size());
  long expected = -1;
  for (const Way& way : ways) {
    long found = 0;
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
      found = 0;
      times.push_back(bench::TimeMs([&] {
        KeywordSpans spans;
        for (const std::string& line : lines) {
          found += keyword_scan::FindKeywordsByMasks(line, spans, way.classify);
        }
      }));
    }
    std::printf("%-6s %8ld keywords %8.2f ms\n", way.name, found,
                bench::Median(times));
    if (expected >= 0 && found != expected) {
      std::fprintf(stderr, "the ways disagree\n");
      return 1;
    }
    expected = found;
  }
  return 0;
}
