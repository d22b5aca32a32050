#include "database/footer.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/text_writer.h"
#include "test_support.h"

namespace korvada {
namespace {

using testing::ReadFile;
using testing::ScopedTempDir;

TEST(Footer, NamesTheFileAfter54Spaces) {
  const std::string spaces(54, ' ');
  EXPECT_EQ(MakeFooter("ARRLDXB\\ARLD045.TXT").bytes,
            spaces + "[ARRLDXB\\ARLD045.TXT]\r\n--\r\n");
  EXPECT_EQ(MakeFooter("").bytes, spaces + "[]\r\n--\r\n");
}

TEST(Footer, IsWrittenTheSameWhereverAFlushFalls) {
  // Filler that ends the writer's buffer before, among and after the
  // footer's pieces, so that some are written piece by piece.
  const Footer footer = MakeFooter("ARRLDXB\\ARLD045.TXT");
  for (size_t filler = 64 * 1024 - footer.bytes.size() - 4;
       filler <= 64 * 1024 + 2; ++filler) {
    ScopedTempDir dir;
    const std::string before(filler, 'x');
    {
      dos::DosTextWriter output("OUT");
      output.Write(before);
      WriteFooter(output, footer);
      output.Close();
    }
    EXPECT_EQ(ReadFile("OUT"), before + footer.bytes) << filler;
  }
}

}  // namespace
}  // namespace korvada
