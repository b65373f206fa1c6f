/*
 * Feeds raw bytes to the substitution, status, message file, template and field definition code
 * and returns 1 as soon as a result breaks an expected bound, otherwise 0. The message file and
 * field definition entries first write the input below a temporary machine folder, which is made
 * on first use and shared for the life of the process; the other entries work in memory. Since
 * each input overwrites the same file, these two entries must not run in parallel with themselves.
 */
#include "printing_fuzz_entry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "field_defs.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/machine.h"
#include "qdcmn/qdcmn.h"
#include "status.h"
#include "substitute.h"
#include "template_expansion.h"

namespace printing::fuzz {

namespace {

// One terminal machine for the process, for the entries that read files; removed at exit.
// Empty when it could not be made.
const std::filesystem::path& FuzzMachine() {
  struct Machine {
    Machine() {
      std::string pattern = (std::filesystem::temp_directory_path() / "kiv-printfuzz-XXXXXX").string();
      // mkdtemp replaces the X characters in place, so root can only be taken from pattern
      // afterwards; on failure root stays empty, which callers test for.
      if (::mkdtemp(pattern.data()) == nullptr) return;
      root = pattern;
      // The temporary stream closes at the end of the statement, so the file is complete before
      // Use is called with the folder.
      std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
      kiv::machine::Use(root);
    }
    ~Machine() {
      // The overload with an error code keeps a failed removal from throwing out of a destructor.
      std::error_code ignored;
      if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
  };
  static const Machine machine;
  return machine.root;
}

}  // namespace

int SubstituteLine(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  static const QdPrtField fields[] = {{u"QTY", u"12"}, {u"NAME", u"ＡＢＣ"}, {u"LOGO", u"LOGO.BMP"}, {nullptr, nullptr}};
  qdprt::SubstitutionContext context;
  context.fields = fields;
  context.separator = "&";
  // All three bytes are needed: 0x01 '#' '#' followed by "1##QTY##2" runs that text with "##",
  // while a shorter input keeps "&" and goes through whole.
  if (input.size() >= 3 && input[0] == 0x01) {
    context.separator = std::string(input.substr(1, 2));
    input.remove_prefix(3);
  }
  context.dataFolder = "\\NoSuchFolder\\";
  std::size_t sentBytes = 0;
  context.send = [&](std::string_view bytes) {
    sentBytes += bytes.size();
    return win::DWORD{0};
  };
  std::string out;
  const win::DWORD code = qdprt::SubstituteLine(input, context, out);
  // A closed list: a new result code of SubstituteLine has to be added here, or the entry reports
  // it as broken.
  constexpr std::array<win::DWORD, 4> allowed{0, kQdPrtErrArgument, qdprt::kErrFieldFileMissing, qdprt::kErrLineTooLong};
  bool known = false;
  for (const win::DWORD a : allowed) known = known || a == code;
  if (!known) return 1;
  if (code == 0 && out.size() > qdprt::kMaxLineOut) return 1;
  return sentBytes == 0 ? 0 : 1;  // no field file exists, so nothing may have been sent
}

int StatusAnswer(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const win::DWORD one = qdprt::Family1Code(answer);
  if (one < 0x80841000 || one > 0x80841F01) return 1;
  const win::DWORD two = qdprt::Family2Code(answer.empty() ? '\0' : answer[0]);
  // Known codes are 0x80842000 plus the status character, so the bounds stand for '0' (0x30) and
  // 'k' (0x6B).
  if (two != qdprt::kErrFamily2Unknown && (two < 0x80842030 || two > 0x8084206B)) return 1;
  (void)qdprt::LabelCount(answer);
  return 0;
}

int MessageFile(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::filesystem::path& root = FuzzMachine();
  if (root.empty()) return 1;
  const std::filesystem::path folder = root / "device" / "Program Files" / "NELVO" / "QDSYS";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "QDERRMSG.TXT";
  // The upper half is fixed and the first two bytes form the lower half: 0x09 0x00 looks up
  // 0x80840009.
  const win::DWORD code = 0x80840000u | (static_cast<win::DWORD>(data[0]) | data[1] << 8);
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data + 4),
                                                                 static_cast<std::streamsize>(size - 4));
  // Asked without a buffer, the call gives the size that the loop compares with: a buffer that is
  // too small must return this same number, and success requires that it fits the room.
  const int needed = QDError_GetMessage(code, nullptr, 0);
  for (const int room : {1, 2, 8, 64}) {
    // One element more than the largest room, so that the element just past the room can be
    // checked for 64 as well.
    std::array<char16_t, 65> buffer;
    buffer.fill(u'#');
    const int result = QDError_GetMessage(code, buffer.data(), room);
    // The terminator is required for every outcome, including a message that is not found or does
    // not fit.
    if (std::char_traits<char16_t>::find(buffer.data(), static_cast<std::size_t>(room), u'\0') == nullptr) return 1;
    if (buffer[static_cast<std::size_t>(room)] != u'#') return 1;  // nothing written past the room
    if (result == 22) continue;  // not found
    if (result != 0 && result != needed) return 1;
    if (result == 0 && needed > room) return 1;
  }
  return 0;
}

int TemplateLine(const std::uint8_t* data, std::size_t size) {
  static const QdPrtField fields[] = {
      {u"QTY", u"12345"}, {u"CODE", u"*AB*"}, {u"NAME", u"品名"}, {u"NONE", nullptr}, {nullptr, nullptr}};
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::u16string line = kiv::codepage::AnsiToUtf16(input);
  const std::optional<std::string> out = kivprt::ExpandLine(line, fields);
  if (!out) return line.starts_with(u"/*") ? 0 : 1;
  if (line.starts_with(u"/*") || !out->ends_with("\r\n")) return 1;
  // Markers only shrink ("#QTY#" is four digits for any value here); guards add two characters;
  // a character is at most two bytes.
  return out->size() <= 2 * (line.size() + 2) + 2 ? 0 : 1;
}

int FieldDefinitions(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& root = FuzzMachine();
  if (root.empty()) return 1;
  std::filesystem::create_directories(root / "device" / "INI");
  std::ofstream(root / "device" / "INI" / "Fields.ini", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const kivprt::FieldDefs defs = kivprt::ReadFieldDefs(u"\\INI\\Fields.ini");
  if (defs.size() > 99) return 1;
  for (const auto& [name, def] : defs) {
    if (name.empty() || name.size() > 1024) return 1;
    // Goes over pointers to the members, so the strings are not copied.
    for (const std::u16string* text : {&def.format, &def.startText, &def.endText})
      if (text->size() > 1024) return 1;
  }
  return 0;
}

}  // namespace printing::fuzz
