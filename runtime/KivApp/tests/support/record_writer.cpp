// Appends records through the record store, one after another, and prints the number of each
// record once the store has reported it written: the crash test kills it at random moments.
//
//   record_writer <machine root> <first number> <count> [table, default Orders]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kivapp/kiv_htsql.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return 2;
  kiv::machine::Use(argv[1]);
  kiv::app::SetProgramFolder(u"\\KIV\\BIN");
  const int first = std::atoi(argv[2]);
  const int count = std::atoi(argv[3]);
  const std::u16string table = argc == 5 ? kiv::text::Utf8ToUtf16(argv[4]) : u"Orders";
  kiv::app::CKivHTSQL store;
  if (store.Connect(u"\\KIV\\INI\\_DBDef.ini") != 0) return 3;
  for (int n = first; n < first + count; ++n) {
    const std::u16string values = kiv::text::Format(u"%06d\tentry number %d", n, n);
    if (store.Insert(table.c_str(), u"\\KIV\\HTOUT\\orders.txt", u"SEQ,TEXT", values.c_str()) != 0) return 4;
    std::printf("%d\n", n);
    std::fflush(stdout);
  }
  return 0;
}
