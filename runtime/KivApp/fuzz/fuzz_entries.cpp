#include "fuzz_entries.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kivapp/kiv_htsql.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_mt.h"
#include "kivapp/numbered_list.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"

namespace kiv::app::fuzz {
namespace {

// One terminal machine for the whole run, in a fresh temporary folder.
class FuzzMachine {
 public:
  FuzzMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivapp-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    std::ofstream(root_ / "machine.ini") << "[machine]\nkind=terminal\ncodepage=932\n";
    std::filesystem::create_directories(root_ / "device" / "F");
    kiv::machine::Use(root_);
  }
  ~FuzzMachine() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Writes the bytes as \F\input and returns that Windows path.
  const char16_t* Put(const std::uint8_t* data, std::size_t size) {
    PutAs("input", std::string_view(reinterpret_cast<const char*>(data), size));
    return u"\\F\\input";
  }

  // Writes the bytes as \F\<name>.
  void PutAs(const char* name, std::string_view bytes) {
    std::ofstream(root_ / "device" / "F" / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::uintmax_t SizeOf(const char* name) const {
    std::error_code ignored;
    const std::uintmax_t size = std::filesystem::file_size(root_ / "device" / "F" / name, ignored);
    return size == static_cast<std::uintmax_t>(-1) ? 0 : size;
  }

 private:
  std::filesystem::path root_;
};

FuzzMachine& Machine() {
  static FuzzMachine machine;
  return machine;
}

// line: where the invariant stands, for the report of a found input.
void Check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken at fuzz_entries.cpp:%d\n", line);
  std::abort();
}

}  // namespace

const char16_t* PutInput(const std::uint8_t* data, std::size_t size) { return Machine().Put(data, size); }

int IniReader(const std::uint8_t* data, std::size_t size) {
  const char16_t* path = PutInput(data, size);
  CKivIni ini;
  Check(ini.Open(path) == 1, __LINE__);
  std::vector<std::u16string> sections;
  std::u16string name;
  // Every line is read at most once per walk, so a walk ends within the file's length.
  for (std::size_t steps = 0; ini.NextSection(name), !name.empty(); ++steps) {
    Check(steps <= size, __LINE__);
    sections.push_back(name);
    std::u16string key;
    std::u16string value;
    for (std::size_t keys = 0; ini.NextKey(key, value), !key.empty(); ++keys) {
      Check(keys <= size, __LINE__);
      Check(key.size() <= 1023 && value.size() <= 1023, __LINE__);
      Check(!ini.ValueTooLong() || value.empty(), __LINE__);  // never a value read in part
      Check(key.find(u'=') == std::u16string::npos, __LINE__);
    }
  }
  for (const std::u16string& section : sections) {
    const int position = ini.MoveSection(section.c_str());
    Check(position >= 0, __LINE__);
    Check(ini.MoveSection(section.c_str()) == position, __LINE__);
    // The section's first key is found again from anywhere in it. (A later key may not be: a
    // line with an empty key ends the section for searches.)
    ini.SetPosition(position);
    std::u16string key;
    std::u16string value;
    std::u16string again;
    ini.NextKey(key, value);
    if (!key.empty()) {
      // Found, or found with a line too long to be used (this one or a later one of that name).
      const int found = ini.GetValue(key.c_str(), u"", again);
      Check(found >= 0 || found == CKivIni::kValueTooLong, __LINE__);
    }
    ReadNumberedEntries(ini, [](const std::u16string&) {});
  }
  return 0;
}

int MasterFile(const std::uint8_t* data, std::size_t size) {
  const char16_t* path = Machine().Put(data, size);
  KIVMT_HANDLE master = KivMT_Open(path);
  if (master == nullptr) return 0;
  // Keys from the file's own text: each run of units between TABs and line ends.
  const std::u16string text = kiv::utf16le::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<std::u16string> keys{u"", u"\uFFFF"};
  std::u16string current;
  for (const char16_t unit : text) {
    if (unit == u'\t' || unit == u'\r' || unit == u'\n' || unit == u'\0') {
      if (!current.empty() && keys.size() < 64) keys.push_back(current);
      current.clear();
    } else if (current.size() < 64) {
      current += unit;
    }
  }
  const double bound = 2 * std::log2(std::max(master->LineCount(), 1)) + 3;
  std::vector<char16_t> out(2048);
  for (const std::u16string& key : keys) {
    const std::uint64_t before = master->LinesRead();
    const std::int32_t found = KivMT_Lookup(master, key.c_str(), out.data(), static_cast<std::int32_t>(out.size()));
    Check(static_cast<double>(master->LinesRead() - before) <= bound, __LINE__);
    if (found == 1) {
      // The record found starts with the key (its first field, trailing blanks aside).
      Check(std::u16string_view(out.data()).substr(0, key.size()) == key, __LINE__);
    }
  }
  KivMT_Close(master);
  return 0;
}

int RecordStore(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find(std::string_view("\0\0\0\0", 4));
  Machine().PutAs("_DBDef.ini", split == std::string_view::npos ? std::string_view("[T]\r\nFIELD=A,B\r\nFIELDLEN=4,6\r\n")
                                                                  : all.substr(0, split));
  Machine().PutAs("records.txt", split == std::string_view::npos ? all : all.substr(split + 4));
  const char16_t* file = u"\\F\\records.txt";

  CKivHTSQL store;
  Check(store.Connect(u"\\F\\_DBDef.ini") == 0, __LINE__);
  const std::int32_t length = store.SetRecordSize(u"T");
  // A layout is refused or fits the record buffer with its terminator.
  Check(length == 0 || (length >= 2 && length < static_cast<std::int32_t>(kRecordBufferCharacters)), __LINE__);
  std::int32_t count = 0;
  store.GetRecordCount(u"T", file, count);
  std::u16string record;
  for (std::int32_t i = 0; i < std::min(count, 16); ++i) {
    if (store.GetRecordData(u"T", file, i, record) == 0) Check(static_cast<std::int32_t>(record.size()) <= length, __LINE__);
  }
  std::int32_t position = -1;
  std::u16string key = store.GetFieldData(u"T", record, u"A");
  if (store.Select(u"T", file, Where{{u"A", key}}, position, record) == 0) {
    Check(static_cast<std::int32_t>(record.size()) == length, __LINE__);
  }

  // An append leaves whole records of the layout, or the file as it was.
  const auto whole = [&] {
    const std::uintmax_t bytes = Machine().SizeOf("records.txt");
    return length > 0 && (bytes == 0 || (bytes >= 2 && (bytes - 2) % (2 * static_cast<std::uintmax_t>(length)) == 0) ||
                          bytes % (2 * static_cast<std::uintmax_t>(length)) == 0);
  };
  const std::uintmax_t before = Machine().SizeOf("records.txt");
  if (store.Insert(u"T", file, u"A,B", u"x\ty") == 0) {
    Check(whole(), __LINE__);
  } else {
    Check(Machine().SizeOf("records.txt") == before, __LINE__);
  }
  // A delete takes exactly one record out, or nothing.
  const std::uintmax_t full = Machine().SizeOf("records.txt");
  if (store.Delete(u"T", file, Where{{u"A", key}}) == 0 && length > 0) {
    const std::uintmax_t left = Machine().SizeOf("records.txt");
    Check(left == full || left + 2 * static_cast<std::uintmax_t>(length) == full, __LINE__);
  }
  store.DeleteRecord(u"T", file, 0);
  store.UpdateRecord(u"T", file, 0, u"B", u"z");
  return 0;
}

}  // namespace kiv::app::fuzz
