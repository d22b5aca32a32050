#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dir_search.h"
#include "dos/text_reader.h"
#include "host/file_identity.h"

namespace korvada {

// One bulletin read as collection reads it, but with none of the effects:
// no charges, references or console text, so that it can be read on
// another thread and its effects applied later, in file order.
struct FileHarvest {
  struct Line {
    std::uint32_t keywords_end;  // its keywords end there in `keywords`
    std::uint32_t end;           // in `text`, after its CR LF
    bool blank;
  };
  struct Word {
    std::uint32_t offset;  // in `text`
    std::uint32_t length;
  };

  // The lines, each cut to 80 and ended by CR LF, as KORVADA.TXT gets them.
  std::string text;
  std::vector<Line> lines;
  std::vector<Word> keywords;
  // False when the reading stopped before the end: at a failed read, or
  // after `line_limit` lines, where the next line's charge fails. Either
  // way that charge comes before `error` is raised.
  bool complete = false;
  // False when the file could not be opened: `error` tells why.
  bool opened = false;
  std::exception_ptr error;
  size_t line_limit = 0;
  // Set when the file was not read: it is too large to read ahead, or no
  // thread could be started to read it.
  bool left_to_caller = false;

  std::string_view Keyword(size_t i) const {
    return std::string_view(text).substr(keywords[i].offset,
                                         keywords[i].length);
  }
};

// Reads the listed `file` into a harvest, at most `line_limit` lines. When
// `ahead`, a file larger than `largest` bytes is left to the caller. A file
// that is one of `passed_over` when it is opened holds nothing (see
// DosTextReader).
struct HarvestRules {
  size_t line_limit = 0;
  bool ahead = false;
  std::uint64_t largest = 0;
  std::vector<host::FileIdentity> passed_over{};
};
// Into `harvest`, whose text and lists keep the room they have.
void HarvestFileInto(const dos::ListedFile& file, const HarvestRules& rules,
                     FileHarvest& harvest);

}  // namespace korvada
