#include "database/footer.h"

#include <initializer_list>

#include "database/format.h"

namespace korvada {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

Footer MakeFooter(std::string_view file_name) {
  Footer footer;
  footer.name = file_name;
  for (const std::string_view piece :
       {kFooterIndent, kFooterOpen, file_name, kFooterClose, kLineEnd,
        kParagraphEnd, kLineEnd}) {
    footer.bytes += piece;
  }
  return footer;
}

void WriteFooter(dos::DosTextWriter& output, const Footer& footer) {
  // Its seven pieces in one write, unless a flush falls among them.
  if (output.WriteAtOnce(footer.bytes)) return;
  output.Write(kFooterIndent);
  output.Write(kFooterOpen);
  output.Write(footer.name);
  output.WriteLine(kFooterClose);
  output.WriteLine(kParagraphEnd);
}

}  // namespace korvada
