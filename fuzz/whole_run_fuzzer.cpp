// A whole run on a small tree of bulletins cut from the input, once in fast
// mode and once with -s, each in a fresh directory: both end the same way
// and write the same database byte for byte, leave no stray file behind and
// close every descriptor they open.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/arguments.h"
#include "fuzz_check.h"
#include "run/run_driver.h"
#include "test_support.h"

namespace korvada {
namespace {

using fuzzing::Check;

constexpr size_t kHeaderSize = 7;
const char* const kDirectories[] = {"D1", "D2"};
const char* const kFileNames[] = {"A.TXT", "B.TXT", "C.TXT"};
const std::set<std::string> kWorkFiles = {"KORVADA.TXT", "KEYWORDS.TXT",
                                          "KEYWORDS.SRT"};

struct Bulletin {
  std::string path;
  std::string text;
  std::time_t stamp;
};

struct Tree {
  int directories;
  std::vector<Bulletin> bulletins;
  std::int64_t work_memory;
};

// Header bytes: 0 the layout (1 to 3 files in 1 or 2 directories), 1 and 2
// where the rest is cut, 3 to 5 each file's date (1996 to 2003, so that the
// year 2000 is among them), 6 the work memory (small ones make the fast
// mode fall back or the sort stop).
Tree TreeFrom(const std::uint8_t* data, size_t size) {
  Tree tree;
  tree.directories = 1 + data[0] / 3 % 2;
  const size_t files = 1 + data[0] % 3;
  const std::string_view body(reinterpret_cast<const char*>(data) + kHeaderSize,
                              size - kHeaderSize);
  std::vector<size_t> cuts = {0, body.size() * data[1] / 255,
                              body.size() * data[2] / 255};
  std::sort(cuts.begin(), cuts.end());
  cuts.resize(files);
  cuts.push_back(body.size());
  for (size_t k = 0; k < files; ++k) {
    const std::uint8_t date = data[3 + k];
    tree.bulletins.push_back(
        {std::string(kDirectories[k % tree.directories]) + "/" + kFileNames[k],
         std::string(body.substr(cuts[k], cuts[k + 1] - cuts[k])),
         testing::LocalTime(1996 + date % 8, 1 + date / 8 % 12, 10)});
  }
  tree.work_memory = data[6] < 128 ? 1 << 20 : 2048 + (data[6] - 128) * 128;
  return tree;
}

size_t OpenDescriptors() {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                    std::filesystem::directory_iterator()));
}

struct RunResult {
  int status;
  std::optional<std::string> database;
};

RunResult RunInFreshDirectory(const Tree& tree, bool slow) {
  const size_t descriptors = OpenDescriptors();
  RunResult result;
  {
    testing::ScopedTempDir dir;
    dos::ArgumentList arguments = {"-q", "-o", "-d65535"};
    if (slow) arguments.push_back("-s");
    std::set<std::string> tree_entries;
    for (int d = 0; d < tree.directories; ++d) {
      testing::MakeDirectory(kDirectories[d]);
      arguments.push_back(kDirectories[d]);
      tree_entries.insert(kDirectories[d]);
    }
    arguments.push_back("OUT");
    for (const Bulletin& bulletin : tree.bulletins) {
      testing::WriteFile(bulletin.path, bulletin.text);
      testing::SetModificationTime(bulletin.path, bulletin.stamp);
    }
    testing::ConsoleCapture console;
    result.status = RunMain(arguments, tree.work_memory);

    // 1 is the too-many-files stop, 203 the work memory running out while
    // a file is read; no file operation may fail on this tree.
    Check(result.status == 0 || result.status == 1 || result.status == 203,
          "the run ends normally, stops, or runs out of work memory");
    Check(result.status != 0 || console.text().empty(), "-q is quiet");
    if (result.status == 0) result.database = testing::ReadFile("OUT");
    for (const std::string& name : testing::DirectoryEntries()) {
      const bool expected = tree_entries.contains(name) ||
                            (name == "OUT" && result.database) ||
                            (result.status == 203 && kWorkFiles.contains(name));
      Check(expected, "no stray file is left behind");
    }
  }
  Check(OpenDescriptors() == descriptors, "every descriptor is closed");
  return result;
}

}  // namespace
}  // namespace korvada

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace korvada;
  if (size < kHeaderSize) return 0;
  const Tree tree = TreeFrom(data, size);
  const RunResult fast = RunInFreshDirectory(tree, false);
  const RunResult slow = RunInFreshDirectory(tree, true);
  Check(fast.status == slow.status, "fast and slow mode end the same way");
  Check(fast.database == slow.database,
        "fast and slow mode write the same database");
  return 0;
}
