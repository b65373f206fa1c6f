// kivsub: calls the add-in service libraries' exports from the command line, so the PC side can
// be driven without the spreadsheet. Calls run in order in one process (the libraries keep their
// paths, open files and picture settings between them), separated by ";":
//
//   kivsub SetLibPath 'C:\Data' 'C:\Kiv' \; Open 'C:\Data\Orders.ini' \; PutsLines '$h' design.ini \; Close '$h'
//   kivsub KivBC_Open 30 200 \; KivBC_SetHeight '$h' 0 1500 400 \; KivBC_OutputW '$h' EAN13 400638133393 '' ''
//
// KivSub's exports go by their names without "KivSub_", KivBC's by their full names. "$h" stands
// for the handle the last Open or KivBC_Open returned. PutsLines puts every line of a host text
// file (UTF-8, or UTF-16LE with its mark) through Puts. Arguments of the ANSI functions are
// converted to the machine's code page. Each call prints "Name: result"; the exit code is 0, or 2
// for a call the tool does not know or with the wrong number of arguments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kivbc/kivbc.h"
#include "kivsub/kivsub.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace {

using Args = std::vector<std::u16string>;

// One row of the call table: the exact number of arguments a call takes, and the adapter that
// converts them, calls the export and turns its result into printable text. main compares the
// count before it calls run, and the adapters rely on that: they index a[0], a[1] and so on
// without looking at the size, so a row whose count is lower than its highest index would read
// past the vector.
struct Call {
  std::size_t arguments;
  std::function<std::string(const Args&)> run;
};

// Takes over the buffer of a KivSubText: it is copied out by its length, counted in UTF-16 units,
// and then released with free. The argument's data pointer is dead afterwards, so an export's text
// may pass through here only once.
std::string Text(KivSubText text) {
  std::string out = kiv::text::Utf16ToUtf8(std::u16string_view(text.data, static_cast<std::size_t>(text.length)));
  std::free(text.data);
  return out;
}
std::string Int(std::int32_t value) { return std::to_string(value); }
std::int32_t ToInt(const std::u16string& s) { return kiv::text::ParseLong(s); }
// strtod reads the longest numeric start and reports nothing here: "12.5mm" gives 12.5, and text
// without a number gives 0.
double ToDouble(const std::u16string& s) { return std::strtod(kiv::text::Utf16ToUtf8(s).c_str(), nullptr); }
// KivBC handles are unsigned, so they are parsed as such, which matches the std::to_string that
// prints KivBC_Open's result. KivSub's file handles are signed and go through Int and ToInt
// instead.
KivBCHandle ToHandle(const std::u16string& s) { return kiv::text::ParseULong(s); }
// The result is a temporary at the places that call this. Its c_str() stays valid until the end of
// the full expression, which covers the library call it is passed to but nothing after it.
std::string Ansi(const std::u16string& s) { return kiv::codepage::Utf16ToAnsi(s); }
// Prints six decimals whatever the value, so 8.5 comes out as 8.500000. snprintf cuts a longer
// text at the buffer's size.
std::string Fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Splits a host file into lines without their line ends. Empty lines inside the file are kept,
// while a final newline adds none: "a\r\n\r\nb" gives "a", "" and "b", and "a\n" gives just "a". A
// file that cannot be opened reads as empty and gives no lines.
std::vector<std::u16string> LinesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The two bytes of the UTF-16LE mark choose the decoder and are cut off before decoding, so they
  // do not end up as a character of the first line.
  std::u16string text = bytes.rfind("\xFF\xFE", 0) == 0 ? kiv::utf16le::FromBytes(bytes.substr(2))
                                                         : kiv::text::Utf8ToUtf16(bytes);
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\n', start);
    // A last line without a newline ends at the end of the text. start then becomes size + 1,
    // which stops the loop as well.
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    // Removes one carriage return at most, so "a\r\r\n" keeps its first one.
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The table is built on first use and lives until the process ends, so main can hold iterators
// into it. Being a std::map, it lists the calls in byte order of their names in the usage text,
// not in the order written here. Names must be unique: of two rows with the same name the first is
// kept and the second silently dropped.
const std::map<std::string, Call>& Calls() {
  static const std::map<std::string, Call> calls = {
      {"SetLibPath", {2, [](const Args& a) { return Int(KivSub_SetLibPath(a[0].c_str(), a[1].c_str())); }}},
      {"GetMsg", {1, [](const Args& a) { return Text(KivSub_GetMsg(ToInt(a[0]))); }}},
      {"GetLangPath", {0, [](const Args&) { return Text(KivSub_GetLangPath()); }}},
      {"GetLangString", {3, [](const Args& a) { return Text(KivSub_GetLangString(a[0].c_str(), a[1].c_str(), a[2].c_str())); }}},
      {"ReadIniString", {4, [](const Args& a) { return Text(KivSub_ReadIniString(a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str())); }}},
      {"PathAppend", {2, [](const Args& a) { return Text(KivSub_PathAppend(a[0].c_str(), a[1].c_str())); }}},
      {"PathRemoveExtension", {1, [](const Args& a) { return Text(KivSub_PathRemoveExtension(a[0].c_str())); }}},
      {"UpdateRecent", {4, [](const Args& a) { return Int(KivSub_UpdateRecent(a[0].c_str(), a[1].c_str(), a[2].c_str(), ToInt(a[3]))); }}},
      {"CompareDir", {2, [](const Args& a) { return Int(KivSub_CompareDir(a[0].c_str(), a[1].c_str())); }}},
      {"MoveTrash", {1, [](const Args& a) { return Int(KivSub_MoveTrash(a[0].c_str())); }}},
      {"GetVersion", {2, [](const Args& a) { return Text(KivSub_GetVersion(a[0].c_str(), a[1].c_str())); }}},
      {"About", {0, [](const Args&) { return Int(KivSub_About()); }}},
      {"CopyToolbarIcon", {1, [](const Args& a) { return Int(KivSub_CopyToolbarIcon(a[0].c_str())); }}},
      {"Open", {1, [](const Args& a) { return Int(KivSub_Open(a[0].c_str())); }}},
      {"Write", {2, [](const Args& a) { return Int(KivSub_Write(ToInt(a[0]), a[1].c_str())); }}},
      {"Puts", {2, [](const Args& a) { return Int(KivSub_Puts(ToInt(a[0]), a[1].c_str())); }}},
      {"PutsLines", {2, [](const Args& a) {
         // Counts the lines for which Puts answered 2. A line with another answer does not stop
         // the rest, so a result below the file's number of lines tells that some were not
         // accepted.
         std::int32_t lines = 0;
         for (const std::u16string& line : LinesOf(kiv::text::Utf16ToUtf8(a[1])))
           if (KivSub_Puts(ToInt(a[0]), line.c_str()) == 2) ++lines;
         return Int(lines);
       }}},
      {"Close", {1, [](const Args& a) { return Int(KivSub_Close(ToInt(a[0]))); }}},
      {"MakeIni", {1, [](const Args& a) { return Int(KivSub_MakeIni(a[0].c_str())); }}},
      {"SortFile", {2, [](const Args& a) { return Int(KivSub_SortFile(a[0].c_str(), a[1].c_str())); }}},
      {"ExecNoWait", {2, [](const Args& a) { return Int(KivSub_ExecNoWait(a[0].c_str(), a[1].c_str())); }}},
      {"Query", {0, [](const Args&) { return Int(KivSub_Query()); }}},
      {"CheckDate", {1, [](const Args& a) { return Int(KivSub_CheckDate(a[0].c_str())); }}},
      {"CheckTime", {1, [](const Args& a) { return Int(KivSub_CheckTime(a[0].c_str())); }}},
      {"CheckLong", {1, [](const Args& a) { return Int(KivSub_CheckLong(a[0].c_str())); }}},
      {"CheckDouble", {1, [](const Args& a) { return Int(KivSub_CheckDouble(a[0].c_str())); }}},
      {"CheckChar", {2, [](const Args& a) { return Int(KivSub_CheckChar(a[0].c_str(), a[1].c_str())); }}},
      {"GetDoubleIntLen", {1, [](const Args& a) { return Int(KivSub_GetDoubleIntLen(a[0].c_str())); }}},
      {"GetDoubleDecimalLen", {1, [](const Args& a) { return Int(KivSub_GetDoubleDecimalLen(a[0].c_str())); }}},
      {"GetDoubleMinus", {1, [](const Args& a) { return Int(KivSub_GetDoubleMinus(a[0].c_str())); }}},
      {"FormatComma", {2, [](const Args& a) { return Text(KivSub_FormatComma(a[0].c_str(), ToInt(a[1]))); }}},
      {"FormatDate", {1, [](const Args& a) { return Text(KivSub_FormatDate(a[0].c_str())); }}},
      {"FormatTime", {1, [](const Args& a) { return Text(KivSub_FormatTime(a[0].c_str())); }}},
      {"GetDispLen", {1, [](const Args& a) { return Int(KivSub_GetDispLen(a[0].c_str())); }}},
      {"MM2ColumnWidth", {2, [](const Args& a) { return Fixed(KivSub_MM2ColumnWidth(ToDouble(a[0]), ToDouble(a[1]))); }}},
      {"HT2Clipboard", {0, [](const Args&) { return Int(KivSub_HT2Clipboard()); }}},
      {"SendApp", {1, [](const Args& a) { return Int(KivSub_SendApp(a[0].c_str())); }}},
      {"SendMT", {1, [](const Args& a) { return Int(KivSub_SendMT(a[0].c_str())); }}},
      {"SendWlanCfg", {1, [](const Args& a) { return Int(KivSub_SendWlanCfg(a[0].c_str())); }}},
      {"GetIPAddress", {0, [](const Args&) {
         // Zeroed in full, so the text is terminated even where the call writes nothing.
         char16_t buffer[64] = {};
         const std::int32_t result = KivSub_GetIPAddress(buffer);
         return Int(result) + (result == 0 ? " " + kiv::text::Utf16ToUtf8(buffer) : std::string());
       }}},
      {"Preview", {1, [](const Args& a) { return Int(KivSub_Preview(a[0].c_str())); }}},
      {"Encrypt", {1, [](const Args& a) { return Text(KivSub_Encrypt(a[0].c_str())); }}},
      {"KivBC_Create", {4, [](const Args& a) {
         return Int(KivBC_Create(Ansi(a[0]).c_str(), Ansi(a[1]).c_str(), ToInt(a[2]), ToInt(a[3])));
       }}},
      {"KivBC_Open", {2, [](const Args& a) { return std::to_string(KivBC_Open(kiv::text::ParseULong(a[0]), kiv::text::ParseULong(a[1]))); }}},
      {"KivBC_Close", {1, [](const Args& a) { return Int(KivBC_Close(ToHandle(a[0]))); }}},
      {"KivBC_SetHeight", {4, [](const Args& a) {
         return Int(KivBC_SetHeight(ToHandle(a[0]), ToInt(a[1]), ToInt(a[2]), ToInt(a[3])));
       }}},
      {"KivBC_SetTitleFont", {4, [](const Args& a) {
         return Int(KivBC_SetTitleFont(ToHandle(a[0]), Ansi(a[1]).c_str(), ToInt(a[2]), ToInt(a[3])));
       }}},
      {"KivBC_SetCodeFont", {4, [](const Args& a) {
         return Int(KivBC_SetCodeFont(ToHandle(a[0]), Ansi(a[1]).c_str(), ToInt(a[2]), ToInt(a[3])));
       }}},
      {"KivBC_SetTitleFontW", {4, [](const Args& a) {
         // The W calls pass the UTF-16 argument on as it is, so characters that the machine's code
         // page lacks can be tried through them.
         return Int(KivBC_SetTitleFontW(ToHandle(a[0]), a[1].c_str(), ToInt(a[2]), ToInt(a[3])));
       }}},
      {"KivBC_SetCodeFontW", {4, [](const Args& a) {
         return Int(KivBC_SetCodeFontW(ToHandle(a[0]), a[1].c_str(), ToInt(a[2]), ToInt(a[3])));
       }}},
      {"KivBC_Output", {5, [](const Args& a) {
         return Int(KivBC_Output(ToHandle(a[0]), Ansi(a[1]).c_str(), Ansi(a[2]).c_str(), Ansi(a[3]).c_str(), Ansi(a[4]).c_str()));
       }}},
      {"KivBC_OutputW", {5, [](const Args& a) {
         return Int(KivBC_OutputW(ToHandle(a[0]), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str()));
       }}},
      {"KivBC_GetImageWidth", {1, [](const Args& a) { return std::to_string(KivBC_GetImageWidth(ToHandle(a[0]))); }}},
      {"KivBC_BmpToClipboard", {1, [](const Args& a) { return Int(KivBC_BmpToClipboard(Ansi(a[0]).c_str())); }}},
      {"KivBC_BmpToClipboardW", {1, [](const Args& a) { return Int(KivBC_BmpToClipboardW(a[0].c_str())); }}},
      {"KivBC_MM2ColumnWidth", {2, [](const Args& a) { return Fixed(KivBC_MM2ColumnWidth(ToDouble(a[0]), ToDouble(a[1]))); }}},
  };
  return calls;
}

}  // namespace

// Walks argv once: a name, its arguments up to the next ";", the check, the run, the printed
// result. A call is checked only when its turn comes, so when a later one is unknown the earlier
// ones have already run and printed. What a library call returns never changes the exit code, so a
// script has to read the printed results.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kivsub CALL [ARGUMENTS...] [; CALL [ARGUMENTS...]]...\ncalls:");
    for (const auto& [name, call] : Calls()) std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
  }
  // Kept as the printed text, so signed and unsigned handles share one variable. The latest open
  // replaces the former handle even when it failed. With a file and a picture open together, the
  // older handle has to be written as a number.
  std::string lastHandle = "0";
  for (int i = 1; i < argc;) {
    // Taken without a look at what it is, so a second ";" in a row is treated as a call name and
    // ends the run with 2. A single ";" at the very end is harmless.
    const std::string name = argv[i++];
    Args args;
    // Only an argument that is exactly ";" separates calls, and only one that is exactly "$h" is
    // replaced: "a;b" and "x$h" go through unchanged. The replacement happens before the call
    // runs, so it uses the handle of an earlier open.
    for (; i < argc && std::string(argv[i]) != ";"; ++i)
      args.push_back(kiv::text::Utf8ToUtf16(std::string(argv[i]) == "$h" ? lastHandle : argv[i]));
    // Steps over the ";". After the last call this leaves i at argc + 1, which is why the loops
    // test with < and not !=.
    ++i;
    auto call = Calls().find(name);
    // The test for end() has to come first, as the second half dereferences the iterator.
    if (call == Calls().end() || call->second.arguments != args.size()) {
      std::fprintf(stderr, "kivsub: %s: unknown call or wrong number of arguments\n", name.c_str());
      return 2;
    }
    const std::string result = call->second.run(args);
    // Chosen by name: another call that returns a handle must be added here before "$h" can stand
    // for it.
    if (name == "Open" || name == "KivBC_Open") lastHandle = result;
    std::printf("%s: %s\n", name.c_str(), result.c_str());
    // Into a pipe stdout is buffered, so without the flush a result would not be seen while the
    // next call runs, and would be lost if that call ended the process.
    std::fflush(stdout);
  }
  return 0;
}
