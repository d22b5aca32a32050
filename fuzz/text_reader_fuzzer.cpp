// DosTextReader against a plain model of a DOS text file: a Ctrl-Z ends the
// text, CR LF, CR and LF each end a line, a line keeps at most the line's
// capacity. Also checks Offset(), AtEnd() and SeekTo() as slow mode uses
// them: back to a line start, and back to 0 to read it all again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/text_reader.h"
#include "fuzz_check.h"
#include "test_support.h"
#include "text/short_string.h"

namespace korvada {
namespace {

using fuzzing::Check;

struct ModelLine {
  std::uint64_t start;
  std::string_view text;
};

struct Model {
  std::vector<ModelLine> lines;
  std::uint64_t end;  // where reading stops: the Ctrl-Z or the file's end
};

Model ModelOf(std::string_view file) {
  const std::string_view text = file.substr(0, file.find('\x1A'));
  Model model;
  size_t i = 0;
  while (i < text.size()) {
    const size_t stop = std::min(text.find_first_of("\r\n", i), text.size());
    model.lines.push_back({i, text.substr(i, stop - i)});
    i = stop;
    if (i == text.size()) break;
    const char line_end = text[i++];
    if (line_end == '\r' && i < text.size() && text[i] == '\n') ++i;
  }
  model.end = text.size();
  return model;
}

std::uint64_t StartOf(const Model& model, size_t k) {
  return k < model.lines.size() ? model.lines[k].start : model.end;
}

// Reads the lines from `first` on, the reader standing at its start.
void CheckLinesFrom(dos::DosTextReader& reader, const Model& model,
                    int capacity, size_t first) {
  ShortString line(capacity);
  for (size_t k = first; k < model.lines.size(); ++k) {
    Check(!reader.AtEnd(), "AtEnd before the last line");
    reader.ReadLine(line);
    const std::string_view expected =
        model.lines[k].text.substr(0, static_cast<size_t>(capacity));
    Check(line.view() == expected, "line text");
    Check(reader.Offset() == StartOf(model, k + 1), "offset after a line");
  }
  Check(reader.AtEnd(), "AtEnd after the last line");
  reader.ReadLine(line);
  Check(line.empty(), "a line read at the end is empty");
  Check(reader.Offset() == model.end, "reading at the end stays there");
}

// Seeks back to line starts from `first` on, the last first, as slow mode
// jumps between paragraphs.
void CheckSeeksBack(dos::DosTextReader& reader, const Model& model,
                    size_t first) {
  ShortString line;
  const size_t count = model.lines.size();
  const size_t stride = std::max<size_t>(1, count / 256);
  for (size_t k = count; k-- > first;) {
    if (k % stride != 0 && k + 1 != count) continue;
    reader.SeekTo(model.lines[k].start);
    Check(reader.Offset() == model.lines[k].start, "offset after a seek");
    reader.ReadLine(line);
    Check(line.view() == model.lines[k].text.substr(0, 255),
          "line after a seek");
    Check(reader.Offset() == StartOf(model, k + 1), "offset after a seek");
  }
}

// The first byte picks the layout. Odd puts a long filler line in front so
// that the rest starts up to 127 bytes before the end of the reader's first
// buffer and its line ends cross the buffer boundary.
struct Layout {
  std::string file;
  size_t filler_lines = 0;
};

Layout LayoutFrom(const std::uint8_t* data, size_t size) {
  Layout layout;
  if (size == 0) return layout;
  if ((data[0] & 1) != 0) {
    layout.file.assign(65536 - (data[0] >> 1) - 1, 'F');
    layout.file += '\n';
    layout.filler_lines = 1;
  }
  layout.file.append(reinterpret_cast<const char*>(data) + 1, size - 1);
  return layout;
}

}  // namespace
}  // namespace korvada

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace korvada;
  // Back in the old current directory on return: libFuzzer's paths may be
  // relative.
  const testing::ScopedTempDir dir;
  const Layout layout = LayoutFrom(data, size);
  testing::WriteFile("T.TXT", layout.file);
  const Model model = ModelOf(layout.file);

  {
    dos::DosTextReader reader("T.TXT");
    CheckLinesFrom(reader, model, 255, 0);
    // Again from 0, or past the filler, which is slow to read under the
    // fuzzer's instrumentation.
    const size_t first = layout.filler_lines;
    for (const int capacity : {0, 1, 80}) {
      reader.SeekTo(StartOf(model, first));
      CheckLinesFrom(reader, model, capacity, first);
    }
    CheckSeeksBack(reader, model, first);
  }
  return 0;
}
