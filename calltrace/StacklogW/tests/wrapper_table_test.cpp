// Every logged wrapper, one row each: the call it makes, the trace it writes, and the same
// result and last error whether tracing is on or off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "calltrace/stacklog_wrappers.h"
#include "machine_fixture.h"
#include "platform/base/lasterror.h"
#include "platform/codepage/format.h"
#include "platform/named/events.h"
#include "platform/text/text.h"
#include "stacklog_library.h"

namespace stacklog_test {
namespace {

// What one call gave: its result as text, the last error right after it, and the values (handles,
// addresses) that its trace shows and that differ from run to run.
struct Outcome {
  // Only the untraced and the traced run are compared on this text, so each row puts in whatever a
  // wrapper could disturb: the return value, and often the output data too, as in "TRUEabc" for a
  // read.
  std::string result;
  // Must be read before any cleanup call in the row, since CloseHandle, FindClose and the like may
  // change the last error. The rows do this by building the Outcome first and cleaning up after; a
  // braced list is evaluated left to right.
  win::DWORD error = 0;
  // Keyed by the placeholder name used in Row::trace: a value stored under "h" replaces {h}. The
  // values are bare hex digits, so any 0x prefix belongs to the trace text.
  std::map<std::string, std::string> values;
};

// One table entry. The call runs twice, untraced and then traced, so whatever it changes outside
// C:\Work it must undo itself or set up again at its start.
struct Row {
  const char* wrapper;
  std::function<Outcome()> call;  // makes the call through the wrapper, from a fresh state
  std::string trace;              // the log after its header without time stamps; {name} from values
};

// A recognisable nonzero value: if a wrapper's tracing overwrote or cleared the last error, the
// traced run would differ from the untraced one.
constexpr win::DWORD kUntouched = 0xBEEF;  // the last error before every call
constexpr const char16_t* kKey = u"Software\\KivWrap";  // made by the fixture, with Count = 7

// Eight lowercase digits, zero padded and without a prefix: 42 becomes "0000002a". This has to
// match how the wrappers print handles and addresses.
std::string Hex(std::uint32_t v) { return kiv::text::Utf16ToUtf8(kiv::text::Format(u"%08x", v)); }
// Keeps the low 32 bits of an address only, so on a 64-bit build the upper half is dropped.
// Without the step through uintptr_t the pointer could not be narrowed this way.
std::string Hex(const void* p) { return Hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p))); }
std::string Ok(win::BOOL b) { return b ? "TRUE" : "FALSE"; }

// Returns at once, so the CreateThread row can wait for the thread without a time limit. Its
// address also appears in the expected trace.
win::DWORD ThreadStart(void*) { return 0; }

// Loads the library and keeps one window and one registry key for the whole table. Rows share
// these, so a row that changes them must leave them usable for the rows after it and for its own
// second run.
class WrapperTable : public MachineFixture {
 protected:
  // The base set-up comes first because the library is placed under root_. The window and the key
  // are made through the platform directly, so they leave no line in the log.
  void SetUp() override {
    MachineFixture::SetUp();
    log_ = std::make_unique<StacklogLibrary>(root_ / "lib", "");
    kiv::windows::WindowOptions options;
    options.className = u"KivWrap";
    options.title = u"Wrapped";
    // Read back by the GetWindowLong row, whose trace ends in 0x00000007(7).
    options.id = 7;
    // The 42 lets the SendMessage row prove that the message reached this window and that its
    // result came back. Everything else takes the default path, which is how the DefWindowProc row
    // gets the title's length.
    options.proc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      return m == win::WM_USER ? 42 : win::DefWindowProc(h, m, w, l);
    };
    window_ = kiv::windows::Create(options);
    ASSERT_NE(window_, 0u);
    win::HKEY key = 0;
    ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kKey, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
              0);
    // Four bytes stored as REG_DWORD. The RegQueryValueEx row expects this 7, and the
    // RegSetValueEx row writes the same number so that the two do not depend on their order.
    const std::uint32_t count = 7;
    win::RegSetValueEx(key, u"Count", 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&count), 4);
    win::RegCloseKey(key);
  }
  // Undoes SetUp in reverse: the window goes first, then messages still queued, then the library,
  // and the base fixture last.
  void TearDown() override {
    win::DestroyWindow(window_);
    Drain();
    log_.reset();
    MachineFixture::TearDown();
  }

  // Looks the export up by name and hands it back as F. Use it through WRAPPER here, which takes
  // the type from the header's declaration.
  template <class F>
  F Fn(const char* name) const {
    return log_->Symbol<F>(name);
  }

  // C:\Work as every row starts from it: in.txt ("abc"), f\a.txt, p.ini, and nothing else.
  void FreshWork() {
    const auto work = root_ / "C" / "Work";
    // The SetFileAttributes row leaves in.txt read-only, which could keep it from being deleted or
    // rewritten. On the first call the file does not exist yet; the result is ignored, and the
    // test sets the last error again afterwards.
    win::SetFileAttributes(u"C:\\Work\\in.txt", win::FILE_ATTRIBUTE_NORMAL);
    // Removes what the run before made, such as out.txt, moved.txt or made, so that the traced run
    // meets the same files as the untraced one. Without this CopyFile would fail the second time,
    // as it is told not to overwrite.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work / "f");
    // The stream is a temporary, so the file is written and closed by the end of the statement,
    // before a row opens it.
    std::ofstream(work / "in.txt", std::ios::binary) << "abc";
    std::ofstream(work / "f" / "a.txt", std::ios::binary) << "a";
    std::ofstream(work / "p.ini", std::ios::binary) << "[S]\r\nK=V\r\n";
  }

  // Takes messages off the queue without dispatching them, so none reaches the window procedure.
  // It ends when PeekMessage finds the queue empty.
  static void Drain() {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    }
  }

  // The log after its header, without the time stamps (the clock stands still).
  std::string Lines() const {
    std::string text = LogText();
    // The header is taken to be everything before the first line break. That break is kept, which
    // is why every expected trace starts with "\r\n"; a log with a header alone gives an empty
    // string.
    const std::size_t firstLine = text.find("\r\n");
    text = firstLine == std::string::npos ? "" : text.substr(firstLine);
    // Matches a stamp such as "[         0:09:30:00.000] " with its trailing space. The time is
    // fixed in the pattern, so a stamp with any other time stays in the text and fails the
    // comparison. Being static, the pattern is compiled once.
    static const std::regex stamp(R"(\[ *\d+:09:30:00\.000\] )");
    return std::regex_replace(text, stamp, "");
  }

  // Replaces every {name} with its value; the + 2 covers the braces. A placeholder without a value
  // stays in the text and fails the comparison, while an unused value does no harm. A value must
  // not contain its own placeholder, or the inner loop would never end.
  static std::string Fill(std::string trace, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values)
      for (std::size_t at; (at = trace.find("{" + name + "}")) != std::string::npos;)
        trace.replace(at, name.size() + 2, value);
    return trace;
  }

  // The lambdas capture only this, although written with [&], so they can be called after Rows()
  // returns. They must not outlive the fixture.
  std::vector<Row> Rows();

  std::unique_ptr<StacklogLibrary> log_;
  // Shared by the window rows, none of which may destroy it; the DestroyWindow row makes a window
  // of its own.
  win::HWND window_ = 0;
};

// Gets both the function pointer type and the export's name from one identifier, so a changed
// signature in the header reaches the row by itself. The operand of decltype is not evaluated, so
// the name is not called or linked here.
#define WRAPPER(name) Fn<decltype(&name)>(#name)

// Opens C:\Work\in.txt (or another file) outside the wrappers.
win::HANDLE Open(const char16_t* path, win::DWORD access = win::GENERIC_READ,
                 win::DWORD disposition = win::OPEN_EXISTING) {
  // Goes to the platform directly, so preparing a row adds no line to the log that the row's trace
  // would have to list.
  return win::CreateFile(path, access, win::FILE_SHARE_READ, nullptr, disposition, 0, 0);
}

std::vector<Row> WrapperTable::Rows() {
  return {
      // Stacklog_File
      {"CreateFile_Log",
       [&] {
         win::HANDLE h = WRAPPER(CreateFile_Log)(u"C:\\Work\\in.txt", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                                 win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
         // The handle is turned into text and the error read before CloseHandle below, which could
         // change the error.
         Outcome o{h != win::INVALID_HANDLE_VALUE ? "handle" : "invalid", win::GetLastError(), {{"h", Hex(h)}}};
         win::CloseHandle(h);
         return o;
       },
       "\r\n->CreateFile( C:\\Work\\in.txt, GENERIC_READ(80000000), FILE_SHARE_READ(1), 0x00000000, "
       "OPEN_EXISTING(3), FILE_ATTRIBUTE_NORMAL(80), 0x00000000) = 0x{h}"},
      {"GetLastError_Log",
       [&] {
         // Replaces the test's kUntouched, so the expected trace can name a fixed number. Reading
         // the error again after the wrapper shows that tracing left the 5 in place.
         win::SetLastError(5);
         win::DWORD code = WRAPPER(GetLastError_Log)();
         return Outcome{std::to_string(code), win::GetLastError(), {}};
       },
       "\r\n->GetLastError( void) = 5"},
      {"CloseHandle_Log",
       [&] {
         win::HANDLE h = Open(u"C:\\Work\\in.txt");
         // Opening the file may itself have set the last error, so it is put back just before the
         // call under test. Other rows with preparation of their own do the same.
         win::SetLastError(kUntouched);
         win::BOOL ok = WRAPPER(CloseHandle_Log)(h);
         return Outcome{Ok(ok), win::GetLastError(), {{"h", Hex(h)}}};
       },
       "\r\n->CloseHandle( 0x{h}) = TRUE(1)"},
      {"FindFirstFile_Log",
       [&] {
         win::WIN32_FIND_DATA data{};
         // FreshWork leaves exactly one match, a.txt, so the name at the end of the trace is
         // certain.
         win::HANDLE h = WRAPPER(FindFirstFile_Log)(u"C:\\Work\\f\\*.txt", &data);
         Outcome o{h != win::INVALID_HANDLE_VALUE ? "handle" : "invalid", win::GetLastError(),
                   {{"h", Hex(h)}, {"d", Hex(&data)}}};
         win::FindClose(h);
         return o;
       },
       "\r\n->FindFirstFile( C:\\Work\\f\\*.txt, 0x{d}) = 0x{h} : a.txt"},
      {"FindNextFile_Log",
       [&] {
         win::WIN32_FIND_DATA data{};
         win::HANDLE h = win::FindFirstFile(u"C:\\Work\\f\\*.txt", &data);
         win::SetLastError(kUntouched);
         // The only match was used up by FindFirstFile, so this finds nothing more. It covers the
         // failing case: FALSE, and no file name after it, though data still holds a.txt.
         win::BOOL ok = WRAPPER(FindNextFile_Log)(h, &data);
         Outcome o{Ok(ok), win::GetLastError(), {{"h", Hex(h)}, {"d", Hex(&data)}}};
         win::FindClose(h);
         return o;
       },
       "\r\n->FindNextFile( 0x{h}, 0x{d}) = FALSE(0)"},
      {"FindClose_Log",
       [&] {
         win::WIN32_FIND_DATA data{};
         win::HANDLE h = win::FindFirstFile(u"C:\\Work\\f\\*.txt", &data);
         win::SetLastError(kUntouched);
         win::BOOL ok = WRAPPER(FindClose_Log)(h);
         return Outcome{Ok(ok), win::GetLastError(), {{"h", Hex(h)}}};
       },
       "\r\n->FindClose( 0x{h}) = TRUE(1)"},
      {"FlushFileBuffers_Log",
       [&] {
         // Flushing needs a handle with write access, which the default of Open does not give.
         win::HANDLE h = Open(u"C:\\Work\\in.txt", win::GENERIC_WRITE);
         win::SetLastError(kUntouched);
         win::BOOL ok = WRAPPER(FlushFileBuffers_Log)(h);
         Outcome o{Ok(ok), win::GetLastError(), {{"h", Hex(h)}}};
         win::CloseHandle(h);
         return o;
       },
       "\r\n->FlushFileBuffers( 0x{h}) = TRUE(1)"},
      {"SetFilePointer_Log",
       [&] {
         win::HANDLE h = Open(u"C:\\Work\\in.txt");
         win::SetLastError(kUntouched);
         // Moves to offset 2 from the start, so the returned position is 2. The null pointer is
         // the high half of the distance, printed as 0x00000000(0).
         win::DWORD at = WRAPPER(SetFilePointer_Log)(h, 2, nullptr, win::FILE_BEGIN);
         Outcome o{std::to_string(at), win::GetLastError(), {{"h", Hex(h)}}};
         win::CloseHandle(h);
         return o;
       },
       "\r\n->SetFilePointer( 0x{h}, 2(0x00000002), 0x00000000(0), 0) = 2"},
      {"WriteFile_Log",
       [&] {
         win::HANDLE h = Open(u"C:\\Work\\w.bin", win::GENERIC_WRITE, win::CREATE_ALWAYS);
         static const char kBytes[] = "ABCDEFGHIJ";
         win::DWORD written = 0;
         win::SetLastError(kUntouched);
         // Ten bytes are written but the trace shows just the first eight, 41 to 48, so this row
         // covers data longer than the dump.
         win::BOOL ok = WRAPPER(WriteFile_Log)(h, kBytes, 10, &written, nullptr);
         Outcome o{Ok(ok) + std::to_string(written), win::GetLastError(),
                   {{"h", Hex(h)}, {"b", Hex(kBytes)}, {"n", Hex(&written)}}};
         win::CloseHandle(h);
         return o;
       },
       "\r\n->WriteFile( 0x{h}, 0x{b}( 41 42 43 44 45 46 47 48), 10, 0x{n}, 0x00000000) = TRUE(1) : WriteSize = 10"},
      {"ReadFile_Log",
       [&] {
         win::HANDLE h = Open(u"C:\\Work\\in.txt");
         char buffer[8] = {};
         win::DWORD read = 0;
         win::SetLastError(kUntouched);
         // Asks for 8 bytes of a 3-byte file. The trace then shows ReadSize = 3, the bytes 61 62
         // 63, and "--" for the five places that were not filled.
         win::BOOL ok = WRAPPER(ReadFile_Log)(h, buffer, 8, &read, nullptr);
         // Builds the text from the count read, not from a terminator, giving "TRUEabc".
         Outcome o{Ok(ok) + std::string(buffer, read), win::GetLastError(),
                   {{"h", Hex(h)}, {"b", Hex(buffer)}, {"n", Hex(&read)}}};
         win::CloseHandle(h);
         return o;
       },
       "\r\n->ReadFile( 0x{h}, 0x{b}, 8, 0x{n}, 0x00000000) = TRUE(1) : ReadSize = 3 : (61 62 63 -- -- -- -- --)"},
      {"DeviceIoControl_Log",
       [&] {
         win::HANDLE h = Open(u"C:\\Work\\in.txt");
         win::DWORD returned = 0;
         win::SetLastError(kUntouched);
         // The control request is expected to fail on a plain file, so the row compares a real
         // error code between the runs. The returned size stays at its initial 0.
         win::BOOL ok = WRAPPER(DeviceIoControl_Log)(h, 1, nullptr, 0, nullptr, 0, &returned, nullptr);
         Outcome o{Ok(ok), win::GetLastError(), {{"h", Hex(h)}, {"n", Hex(&returned)}}};
         win::CloseHandle(h);
         return o;
       },
       "\r\n->DeviceIoControl( 0x{h}, 1, 0x00000000, 0, 0x00000000, 0, 0x{n}, 0x00000000) = FALSE(0)"
       " : ReturnedSize = 0"},
      {"DeleteFile_Log",
       [&] {
         // The file is never made, so this covers a failing call and the error it leaves.
         win::BOOL ok = WRAPPER(DeleteFile_Log)(u"C:\\Work\\none.txt");
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->DeleteFile( C:\\Work\\none.txt) = FALSE(0)"},
      {"CopyFile_Log",
       [&] {
         // TRUE means fail if the target exists, so success in both runs relies on FreshWork
         // having removed out.txt.
         win::BOOL ok = WRAPPER(CopyFile_Log)(u"C:\\Work\\in.txt", u"C:\\Work\\out.txt", win::TRUE);
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->CopyFile( C:\\Work\\in.txt, C:\\Work\\out.txt, TRUE) = TRUE(1)"},
      {"MoveFile_Log",
       [&] {
         win::BOOL ok = WRAPPER(MoveFile_Log)(u"C:\\Work\\in.txt", u"C:\\Work\\moved.txt");
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->MoveFile( C:\\Work\\in.txt, C:\\Work\\moved.txt) = TRUE(1)"},
      {"GetFileAttributes_Log",
       [&] {
         // 16 is FILE_ATTRIBUTE_DIRECTORY, 0x10; the trace prints the number in decimal without a
         // name.
         win::DWORD attributes = WRAPPER(GetFileAttributes_Log)(u"C:\\Work\\f");
         return Outcome{std::to_string(attributes), win::GetLastError(), {}};
       },
       "\r\n->GetFileAttributes( C:\\Work\\f) = 16"},
      {"SetFileAttributes_Log",
       [&] {
         win::BOOL ok = WRAPPER(SetFileAttributes_Log)(u"C:\\Work\\in.txt", win::FILE_ATTRIBUTE_READONLY);
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->SetFileAttributes( C:\\Work\\in.txt, 0x00000001) = TRUE(1)"},
      {"CreateDirectory_Log",
       [&] {
         win::BOOL ok = WRAPPER(CreateDirectory_Log)(u"C:\\Work\\made", nullptr);
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->CreateDirectory( C:\\Work\\made, 0x00000000) = TRUE(1)"},
      {"RemoveDirectory_Log",
       [&] {
         // The directory still holds a.txt, and only an empty one can be removed, hence FALSE.
         win::BOOL ok = WRAPPER(RemoveDirectory_Log)(u"C:\\Work\\f");
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->RemoveDirectory( C:\\Work\\f) = FALSE(0)"},
      {"CompareFileTime_Log",
       [&] {
         // The fields are low part, then high part. The high parts are equal at 2, so the low
         // parts decide: 1 is less than 3, which gives -1. The trace prints low:high.
         const win::FILETIME a{1, 2}, b{3, 2};
         win::LONG order = WRAPPER(CompareFileTime_Log)(&a, &b);
         return Outcome{std::to_string(order), win::GetLastError(), {}};
       },
       "\r\n->CompareFileTime( 1:2, 3:2) = -1"},
      {"WritePrivateProfileString_Log",
       [&] {
         // Changes K from V to W; FreshWork writes p.ini anew, so the next row still reads V.
         win::BOOL ok = WRAPPER(WritePrivateProfileString_Log)(u"S", u"K", u"W", u"C:\\Work\\p.ini");
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->WritePrivateProfileString( S, K, W, C:\\Work\\p.ini) = TRUE(1)"},
      {"GetPrivateProfileString_Log",
       [&] {
         char16_t buffer[16];
         // The result 1 counts the characters of "V" without the terminator.
         win::DWORD n = WRAPPER(GetPrivateProfileString_Log)(u"S", u"K", u"d", buffer, 16, u"C:\\Work\\p.ini");
         return Outcome{std::to_string(n), win::GetLastError(), {{"b", Hex(buffer)}}};
       },
       "\r\n->GetPrivateProfileString( S, K, d, 0x{b}, 16, C:\\Work\\p.ini) = 1 : V"},
      {"GetCurrentDirectory_Log",
       [&] {
         // Setting the directory here makes the result independent of where the process was
         // started. It may touch the last error, which is therefore reset below.
         win::SetCurrentDirectory(u"C:\\Work");
         char16_t buffer[64];
         win::SetLastError(kUntouched);
         win::DWORD n = WRAPPER(GetCurrentDirectory_Log)(64, buffer);
         std::string b = Hex(buffer);
         // This wrapper prints the buffer's address without 0x and without leading zeros, so they
         // are cut here: "0012ab00" would become "12ab00". The result 7 is the length of C:\Work,
         // and the trailing space in the trace is part of the line.
         return Outcome{std::to_string(n), win::GetLastError(), {{"b", b.substr(b.find_first_not_of('0'))}}};
       },
       "\r\n->GetCurrentDirectory( 64, {b}) = 7 : (buf=C:\\Work) "},
      {"MakeSureDirectoryPathExists_Log",
       [&] {
         // Takes a narrow string. The closing backslash matters: without it the last part would be
         // taken for a file name and b would not be made.
         win::BOOL ok = WRAPPER(MakeSureDirectoryPathExists_Log)("C:\\Work\\a\\b\\");
         return Outcome{Ok(ok), win::GetLastError(), {}};
       },
       "\r\n->MakeSureDirectoryPathExists( C:\\Work\\a\\b\\) = TRUE(1)"},
      {"PathRemoveExtension_Log",
       [&] {
         char16_t path[32] = u"C:\\a\\b.txt";
         // Edits the array in place and returns nothing, so the trace shows the path both before
         // and after, and the changed path serves as the row's result.
         WRAPPER(PathRemoveExtension_Log)(path);
         return Outcome{kiv::text::Utf16ToUtf8(path), win::GetLastError(), {}};
       },
       "\r\n->PathRemoveExtension( C:\\a\\b.txt) = (void) : C:\\a\\b"},
      {"PathAppend_Log",
       [&] {
         // PathAppend expects room for MAX_PATH characters, 260, however short the path is.
         char16_t path[260] = u"C:\\a";
         win::BOOL ok = WRAPPER(PathAppend_Log)(path, u"b");
         return Outcome{Ok(ok) + kiv::text::Utf16ToUtf8(path), win::GetLastError(), {}};
       },
       "\r\n->PathAppend( C:\\a, b) = TRUE(1) : C:\\a\\b"},
      {"RegOpenKeyEx_Log",
       [&] {
         win::HKEY key = 0;
         // The registry functions return their status directly, 0 for success. The last error is
         // compared all the same, since tracing must not alter it.
         win::LONG status = WRAPPER(RegOpenKeyEx_Log)(win::HKEY_CURRENT_USER, kKey, 0, win::KEY_READ, &key);
         Outcome o{std::to_string(status), win::GetLastError(), {{"k", Hex(key)}, {"p", Hex(&key)}}};
         win::RegCloseKey(key);
         return o;
       },
       "\r\n->RegOpenKeyEx( 0x80000001, Software\\KivWrap, 0, 0x00020019, 0x{p}) = 0 : hKey = 0x{k}"},
      {"RegCreateKeyEx_Log",
       [&] {
         win::HKEY key = 0;
         // The first run creates the key and the second opens it, as FreshWork does not reset the
         // registry. Both return 0, and no pointer is passed that would reveal which of the two
         // happened.
         win::LONG status = WRAPPER(RegCreateKeyEx_Log)(win::HKEY_CURRENT_USER, u"Software\\KivWrap\\New", 0, nullptr, 0,
                                                        win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
         Outcome o{std::to_string(status), win::GetLastError(), {{"p", Hex(&key)}}};
         win::RegCloseKey(key);
         return o;
       },
       "\r\n->RegCreateKeyEx( 0x80000001, Software\\KivWrap\\New, 0, (null), 0, 0x000f003f, 0x00000000, 0x{p}, "
       "0x00000000) = 0"},
      {"RegCloseKey_Log",
       [&] {
         win::HKEY key = 0;
         win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kKey, 0, win::KEY_READ, &key);
         win::SetLastError(kUntouched);
         win::LONG status = WRAPPER(RegCloseKey_Log)(key);
         return Outcome{std::to_string(status), win::GetLastError(), {{"k", Hex(key)}}};
       },
       "\r\n->RegCloseKey( 0x{k}) = 0"},
      {"RegSetValueEx_Log",
       [&] {
         win::HKEY key = 0;
         win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kKey, 0, win::KEY_ALL_ACCESS, &key);
         const std::uint32_t value = 7;
         win::SetLastError(kUntouched);
         // In the trace the 7 is the REG_DWORD data as a number, between the type 4 and the size
         // 4.
         win::LONG status = WRAPPER(RegSetValueEx_Log)(key, u"Count", 0, win::REG_DWORD,
                                                       reinterpret_cast<const win::BYTE*>(&value), 4);
         Outcome o{std::to_string(status), win::GetLastError(), {{"k", Hex(key)}}};
         win::RegCloseKey(key);
         return o;
       },
       "\r\n->RegSetValueEx( 0x{k}, Count, 0, 4, 7, 4) = 0"},
      {"RegQueryValueEx_Log",
       [&] {
         win::HKEY key = 0;
         win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kKey, 0, win::KEY_READ, &key);
         // The size goes in as the room available and comes out as the bytes stored, 4 both ways
         // here.
         win::DWORD type = 0, size = 4;
         std::uint32_t value = 0;
         win::SetLastError(kUntouched);
         win::LONG status = WRAPPER(RegQueryValueEx_Log)(key, u"Count", nullptr, &type,
                                                         reinterpret_cast<win::BYTE*>(&value), &size);
         // Joins status and data into "0:7", so a wrapper that returned success without filling
         // the caller's variable would be noticed.
         Outcome o{std::to_string(status) + ":" + std::to_string(value), win::GetLastError(),
                   {{"k", Hex(key)}, {"t", Hex(&type)}, {"d", Hex(&value)}, {"s", Hex(&size)}}};
         win::RegCloseKey(key);
         return o;
       },
       "\r\n->RegQueryValueEx( 0x{k}, Count, 0x00000000, 0x{t}, 0x{d}, 0x{s}) = 0 : lpType=4, lpData=7, lpcbData=4"},

      // Stacklog_Process
      {"CreateProcess_Log",
       [&] {
         // The command line must be a writable buffer, because CreateProcess may modify it; a
         // literal would not do.
         std::u16string line = u"true x";
         win::STARTUPINFO startup;
         win::PROCESS_INFORMATION info{};
         win::BOOL ok = WRAPPER(CreateProcess_Log)(u"/bin/true", line.data(), nullptr, nullptr, win::FALSE, 0, nullptr,
                                                   nullptr, &startup, &info);
         std::string s = Hex(&startup), i = Hex(&info);
         // The two structure addresses are printed without leading zeros, as in the
         // GetCurrentDirectory row. The outcome is complete before the wait and the closes below.
         Outcome o{Ok(ok), win::GetLastError(),
                   {{"s", s.substr(s.find_first_not_of('0'))}, {"i", i.substr(i.find_first_not_of('0'))}}};
         win::WaitForSingleObject(info.hProcess, win::INFINITE);
         win::CloseHandle(info.hThread);
         win::CloseHandle(info.hProcess);
         return o;
       },
       "\r\n->CreateProcess( /bin/true, true x, 0, 0, 0, 0, 0, (null), {s}, {i}) = TRUE(1)"},
      {"CreateThread_Log",
       [&] {
         win::DWORD id = 0;
         // The trace holds both the address of id, as {p}, and the number stored there, as {id},
         // so it shows that the wrapper reads the variable after the call.
         win::HANDLE h = WRAPPER(CreateThread_Log)(nullptr, 0, ThreadStart, nullptr, 0, &id);
         Outcome o{h ? "handle" : "none", win::GetLastError(),
                   {{"h", Hex(h)}, {"f", Hex(reinterpret_cast<const void*>(&ThreadStart))}, {"p", Hex(&id)},
                    {"id", Hex(id)}}};
         win::WaitForSingleObject(h, win::INFINITE);
         win::CloseHandle(h);
         return o;
       },
       "\r\n->CreateThread( 0x00000000, 0, 0x{f}, 0x00000000, 0x00000000, 0x{p}) = 0x{h} : dwThreadId = 0x{id}"},
      {"WaitForSingleObject_Log",
       [&] {
         // A manual-reset event that starts signalled, so a wait with a time limit of 0 succeeds
         // at once and returns 0.
         win::HANDLE event = win::CreateEvent(nullptr, win::TRUE, win::TRUE, nullptr);
         win::SetLastError(kUntouched);
         win::DWORD result = WRAPPER(WaitForSingleObject_Log)(event, 0);
         Outcome o{std::to_string(result), win::GetLastError(), {{"h", Hex(event)}}};
         win::CloseHandle(event);
         return o;
       },
       "\r\n->WaitForSingleObject( 0x{h}, 0) = 0"},
      {"WaitForInputIdle_Log",
       [&] {
         // 0x1234 is not a handle this row obtained, and the call fails. The trace prints
         // WAIT_FAILED as unsigned: 0xFFFFFFFF is 4294967295.
         win::DWORD result = WRAPPER(WaitForInputIdle_Log)(0x1234, 0);
         return Outcome{std::to_string(result), win::GetLastError(), {}};
       },
       "\r\n->WaitForInputIdle( 0x00001234, 0) = 4294967295"},
      {"GetExitCodeProcess_Log",
       [&] {
         std::u16string line = u"false";
         win::STARTUPINFO startup;
         win::PROCESS_INFORMATION info{};
         win::CreateProcess(u"/bin/false", line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                            &info);
         // The exit code is final only once the process has ended; before that the call would
         // report it as still active instead of 1.
         win::WaitForSingleObject(info.hProcess, win::INFINITE);
         win::DWORD code = 0;
         win::SetLastError(kUntouched);
         win::BOOL ok = WRAPPER(GetExitCodeProcess_Log)(info.hProcess, &code);
         Outcome o{Ok(ok) + std::to_string(code), win::GetLastError(), {{"h", Hex(info.hProcess)}, {"c", Hex(&code)}}};
         win::CloseHandle(info.hThread);
         win::CloseHandle(info.hProcess);
         return o;
       },
       "\r\n->GetExitCodeProcess( 0x{h}, 0x{c}) = TRUE(1) : ExitCode = 1"},
      {"LoadLibrary_Log",
       [&] {
         win::HMODULE module = WRAPPER(LoadLibrary_Log)(u"TestPlug.dll");
         Outcome o{module ? "module" : "none", win::GetLastError(), {{"m", Hex(module)}}};
         // Gives back the reference taken by the wrapper, so the second run starts with the same
         // count as the first.
         win::FreeLibrary(module);
         return o;
       },
       "\r\n->LoadLibrary( TestPlug.dll) = 0x{m}"},
      {"FreeLibrary_Log",
       [&] {
         win::HMODULE module = win::LoadLibrary(u"TestPlug.dll");
         win::SetLastError(kUntouched);
         win::BOOL ok = WRAPPER(FreeLibrary_Log)(module);
         return Outcome{Ok(ok), win::GetLastError(), {{"m", Hex(module)}}};
       },
       "\r\n->FreeLibrary( 0x{m}) = TRUE(1)"},
      {"GetProcAddress_Log",
       [&] {
         win::HMODULE module = win::LoadLibrary(u"TestPlug.dll");
         win::SetLastError(kUntouched);
         win::FARPROC proc = WRAPPER(GetProcAddress_Log)(module, "TestPlugAdd");
         // The row's result says only whether an address was found; the address itself goes into
         // the trace through {p}.
         Outcome o{proc ? "found" : "none", win::GetLastError(),
                   {{"m", Hex(module)}, {"p", Hex(reinterpret_cast<const void*>(proc))}}};
         win::FreeLibrary(module);
         return o;
       },
       "\r\n->GetProcAddress( 0x{m}, TestPlugAdd) = 0x{p}"},
      {"Sleep_Log",
       [&] {
         // A zero wait, so the row costs no time. There is no return value, so the last error and
         // the trace are what is checked.
         WRAPPER(Sleep_Log)(0);
         return Outcome{"void", win::GetLastError(), {}};
       },
       "\r\n->Sleep( 0) = (void)"},

      // Stacklog_Window
      {"PostQuitMessage_Log",
       [&] {
         WRAPPER(PostQuitMessage_Log)(3);
         Outcome o{"void", win::GetLastError(), {}};
         win::MSG msg;
         // Takes WM_QUIT off the queue again, so it cannot surface in a later row, and records its
         // arrival: the result becomes "void quit".
         o.result += win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE) && msg.message == win::WM_QUIT ? " quit" : "";
         return o;
       },
       "\r\n->PostQuitMessage( 3) = (void)"},
      {"GetWindowLong_Log",
       [&] {
         win::LONG id = WRAPPER(GetWindowLong_Log)(window_, win::GWL_ID);
         return Outcome{std::to_string(id), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->::GetWindowLong( 0x{w}, -12) = 0x00000007(7)"},
      {"SetWindowLong_Log",
       [&] {
         // SetWindowLong returns the previous value. Without this reset the second run would
         // return the 5 stored by the first.
         win::SetWindowLong(window_, win::GWL_USERDATA, 0);
         win::SetLastError(kUntouched);
         win::LONG previous = WRAPPER(SetWindowLong_Log)(window_, win::GWL_USERDATA, 5);
         return Outcome{std::to_string(previous), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->::SetWindowLong( 0x{w}, -21, 0x00000005(5)) = 0"},
      {"EndDialog_Log",
       [&] {
         // window_ is a plain window and not a dialog; the rows below go on using it.
         win::BOOL ok = WRAPPER(EndDialog_Log)(window_, 2);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->::EndDialog( 0x{w}, 2) = TRUE(1)"},
      {"MoveWindow_Log",
       [&] {
         win::BOOL ok = WRAPPER(MoveWindow_Log)(window_, 1, 2, 30, 40, win::TRUE);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->::MoveWindow( 0x{w}, 1, 2, 30, 40, 1) = TRUE(1)"},
      {"DestroyWindow_Log",
       [&] {
         kiv::windows::WindowOptions options;
         options.title = u"Doomed";
         win::HWND doomed = kiv::windows::Create(options);
         win::SetLastError(kUntouched);
         // Uses a window of its own, since destroying window_ would break the rows that follow.
         // Each run makes a new one, so its handle may differ between them.
         win::BOOL ok = WRAPPER(DestroyWindow_Log)(doomed);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(doomed)}}};
       },
       "\r\n->::DestroyWindow( 0x{w}) = TRUE(1)"},
      {"SetTimer_Log",
       [&] {
         win::UINT id = WRAPPER(SetTimer_Log)(window_, 9, 1000, nullptr);
         Outcome o{std::to_string(id), win::GetLastError(), {{"w", Hex(window_)}}};
         // Stops the timer so that no WM_TIMER arrives during later rows.
         win::KillTimer(window_, 9);
         return o;
       },
       "\r\n->::SetTimer( 0x{w}, 9, 1000, 0x00000000) = 9"},
      {"KillTimer_Log",
       [&] {
         // No row sets a timer with the id 8, so this covers the failing case.
         win::BOOL ok = WRAPPER(KillTimer_Log)(window_, 8);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->::KillTimer( 0x{w}, 8) = FALSE(0)"},
      {"FindWindow_Log",
       [&] {
         // With a null class name the title alone decides, so the title given in SetUp has to stay
         // as it is.
         win::HWND found = WRAPPER(FindWindow_Log)(nullptr, u"Wrapped");
         return Outcome{found == window_ ? "ours" : Hex(found), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->FindWindow( (null), Wrapped) = 0x{w}"},
      {"SetForegroundWindow_Log",
       [&] {
         win::BOOL ok = WRAPPER(SetForegroundWindow_Log)(window_);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->SetForegroundWindow( 0x{w}) = TRUE(1)"},
      {"GetForegroundWindow_Log",
       [&] {
         // Sets the state it expects instead of relying on the row before.
         win::SetForegroundWindow(window_);
         win::SetLastError(kUntouched);
         win::HWND front = WRAPPER(GetForegroundWindow_Log)();
         return Outcome{front == window_ ? "ours" : Hex(front), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->GetForegroundWindow( void) = 0x{w}"},
      {"GetClientRect_Log",
       [&] {
         // Fixes the size first. The client area starts at 0,0 whatever the window's position, so
         // the trace shows r=30, b=40 and not the 1, 2 passed here.
         win::MoveWindow(window_, 1, 2, 30, 40, win::TRUE);
         win::RECT rect{};
         win::SetLastError(kUntouched);
         win::BOOL ok = WRAPPER(GetClientRect_Log)(window_, &rect);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}, {"r", Hex(&rect)}}};
       },
       "\r\n->GetClientRect( 0x{w}, 0x{r}) = TRUE(1) : l=0, t=0, r=30, b=40"},
      {"SetFocus_Log",
       [&] {
         // SetFocus returns the window that had the focus. Clearing it makes that 0 in both runs;
         // otherwise the second would return window_.
         win::SetFocus(0);
         win::SetLastError(kUntouched);
         win::HWND previous = WRAPPER(SetFocus_Log)(window_);
         return Outcome{Hex(previous), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->SetFocus( 0x{w}) = 0x00000000"},
      {"RegisterHotKey_Log",
       [&] {
         win::BOOL ok = WRAPPER(RegisterHotKey_Log)(window_, 1, 0, 0x70);
         Outcome o{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
         // Without this the second run would try to register a hot key that is already taken. The
         // key 0x70 appears in the trace as 112.
         win::UnregisterHotKey(window_, 1);
         return o;
       },
       "\r\n->RegisterHotKey( 0x{w}, 1, 0, 112) = TRUE(1)"},
      {"UnregisterHotKey_Log",
       [&] {
         // The id 2 was never registered, so the call fails; this wrapper prints a bare 0 where
         // others print FALSE(0).
         win::BOOL ok = WRAPPER(UnregisterHotKey_Log)(window_, 2);
         return Outcome{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->UnregisterHotKey( 0x{w}, 2) = 0"},
      {"PostMessage_Log",
       [&] {
         // The last argument splits into words in the trace: 0x00020003 is 2 * 65536 + 3 = 131075,
         // so HI is 2 and LO is 3. WM_USER has no name in the table, hence NOMSGSTR.
         win::BOOL ok = WRAPPER(PostMessage_Log)(window_, win::WM_USER, 1, 0x00020003);
         Outcome o{Ok(ok), win::GetLastError(), {{"w", Hex(window_)}}};
         // A posted message stays queued, so it is removed here before the next run.
         Drain();
         return o;
       },
       "\r\n->PostMessage( 0x{w}, NOMSGSTR(0x0400), wp=1(0x00000001, HI=   0, LO=   1), "
       "lp=131075(0x00020003, HI=   2, LO=   3)) = TRUE(1)"},
      {"SendMessage_Log",
       [&] {
         // The window procedure answers 42. The trace writes any nonzero result as TRUE with the
         // number, so it shows TRUE(42).
         win::LRESULT result = WRAPPER(SendMessage_Log)(window_, win::WM_USER, 0, 0);
         return Outcome{std::to_string(result), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->SendMessage( 0x{w}, NOMSGSTR(0x0400), wp=0(0x00000000, HI=   0, LO=   0), "
       "lp=0(0x00000000, HI=   0, LO=   0)) = TRUE(42)"},
      {"DefWindowProc_Log",
       [&] {
         // The default procedure returns the length of the title, and "Wrapped" has 7 characters.
         win::LRESULT result = WRAPPER(DefWindowProc_Log)(window_, win::WM_GETTEXTLENGTH, 0, 0);
         return Outcome{std::to_string(result), win::GetLastError(), {{"w", Hex(window_)}}};
       },
       "\r\n->::DefWindowProc( 0x{w}, WM_GETTEXTLENGTH(0x000e), wp=0(0x00000000, HI=   0, LO=   0), "
       "lp=0(0x00000000, HI=   0, LO=   0)) = 7"},
  };
}

// Runs every row twice from the same starting state, with tracing off and then on. The checks are
// EXPECT, not ASSERT, so one failing row does not hide the results of those after it.
TEST_F(WrapperTable, EveryWrapperMakesItsCallTracedOrNotAndWritesItsLine) {
  for (const Row& row : Rows()) {
    // Adds the wrapper's name to any failure, as all rows share the same checks.
    SCOPED_TRACE(row.wrapper);
    // Without this the log of the row before would still exist and the check with tracing off
    // would fail. Removing a missing file is no error.
    std::filesystem::remove(LogPath());

    FreshWork();
    *log_->enabled = 0;
    // Comes after FreshWork, which calls the platform and may change the last error.
    win::SetLastError(kUntouched);
    const Outcome untraced = row.call();
    EXPECT_FALSE(std::filesystem::exists(LogPath())) << "nothing is written while tracing is off";

    FreshWork();
    *log_->enabled = 1;
    // Lines() cuts off everything before the first line break, so this row's trace is expected
    // after a header even though the log was removed above.
    log_->reset();
    win::SetLastError(kUntouched);
    const Outcome traced = row.call();

    EXPECT_EQ(traced.result, untraced.result);
    EXPECT_EQ(traced.error, untraced.error);
    // Filled from the traced run, because handles and addresses may differ from those of the
    // untraced one. The whole text is compared, so an extra line fails as well as a wrong one.
    EXPECT_EQ(Lines(), Fill(row.trace, traced.values));
  }
}

}  // namespace
}  // namespace stacklog_test
