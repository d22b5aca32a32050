#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.h"

namespace korvada {
namespace {

namespace fs = std::filesystem;
using testing::LocalTime;
using testing::ReadFile;
using testing::RunBinary;
using testing::ScopedTempDir;
using testing::SetModificationTime;

// The quick start's run over samples/, on a copy whose bulletins all carry
// one date, as a fresh checkout's do: the database must stay byte for byte
// the one checked in beside this test.
TEST(SamplesGolden, QuickStartBuildsTheCheckedInDatabase) {
  ScopedTempDir dir;
  fs::copy(fs::path(KORVADA_SOURCE_DIR) / "samples", "samples",
           fs::copy_options::recursive);
  for (const auto& entry : fs::recursive_directory_iterator("samples")) {
    if (entry.is_regular_file()) {
      SetModificationTime(entry.path().string(), LocalTime(2026, 1, 15));
    }
  }
  fs::current_path("samples");
  std::string output;
  for (const char* mode : {"", "-s "}) {
    EXPECT_EQ(RunBinary(std::string(mode) +
                            "-o -d65535 ARRLDXB OPDX DXNEWS ../KORVADA.FUL",
                        &output),
              0)
        << mode << output;
    EXPECT_EQ(
        ReadFile("../KORVADA.FUL"),
        ReadFile(std::string(KORVADA_SOURCE_DIR) + "/tests/data/samples.FUL"))
        << mode;
  }
}

}  // namespace
}  // namespace korvada
