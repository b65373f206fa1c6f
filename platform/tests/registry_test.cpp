#include "platform/registry/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/text/text.h"
#include "temp_machine.h"

namespace {

using namespace win;

std::string Bytes(std::u16string_view text, bool withNul = true) {
  std::string b;
  for (char16_t u : text) {
    b.push_back(static_cast<char>(u & 0xFF));
    b.push_back(static_cast<char>(u >> 8));
  }
  if (withNul) b.append(2, '\0');
  return b;
}

class Registry : public kiv::testing::TempMachine {
 protected:
  void TearDown() override {
    for (HKEY k : open_) RegCloseKey(k);
    TempMachine::TearDown();
  }
  HKEY Create(HKEY parent, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, sam, nullptr, &k, disposition), ERROR_SUCCESS);
    open_.push_back(k);
    return k;
  }
  HKEY Open(HKEY parent, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
    HKEY k = 0;
    EXPECT_EQ(RegOpenKeyEx(parent, path, 0, sam, &k), ERROR_SUCCESS);
    open_.push_back(k);
    return k;
  }
  LONG Set(HKEY k, const char16_t* name, DWORD type, const std::string& data) {
    return RegSetValueEx(k, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
  }
  // Type and data through a size query first, as careful callers do.
  std::pair<DWORD, std::string> Query(HKEY k, const char16_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(k, name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    std::string data(size, '\0');
    EXPECT_EQ(RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size), ERROR_SUCCESS);
    return {type, data.substr(0, size)};
  }
  std::string HiveText(const char* name) {
    std::ifstream in(root_ / "registry" / (std::string(name) + ".reg"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<HKEY> open_;
};

TEST_F(Registry, CreateReportsNewOrExistingAndOpenFindsKeysWithoutRegardToCase) {
  DWORD disposition = 0;
  Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Kiv\\Settings\\", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  Create(HKEY_LOCAL_MACHINE, u"software\\KIV\\settings", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

  HKEY kiv = Open(HKEY_LOCAL_MACHINE, u"Software\\kiv");
  Open(kiv, u"SETTINGS");
  HKEY k = 0x1234;
  EXPECT_EQ(RegOpenKeyEx(kiv, u"Other", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Kiv", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &k), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\\\Kiv", 0, KEY_READ, &k), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyEx(0x4321, u"Software", 0, KEY_READ, &k), ERROR_INVALID_HANDLE);

  HKEY extra = Open(HKEY_LOCAL_MACHINE, u"Software");
  EXPECT_EQ(RegCloseKey(extra), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(extra), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

// Every kind of data comes back byte for byte, also after the machine is read afresh from disk.
TEST_F(Registry, ValuesPersistByteForByte) {
  struct ValueCase {
    const char16_t* name;
    DWORD type;
    std::string data;
  };
  const ValueCase cases[] = {
      {u"Text", REG_SZ, Bytes(u"C:\\Kiv\\日本 \"quoted\" 100%")},
      {u"Expand", REG_EXPAND_SZ, Bytes(u"%WINDIR%\\x")},
      {u"Count", REG_DWORD, std::string("\x2a\x00\x00\x80", 4)},
      {u"Blob", REG_BINARY, std::string("\x00\xff\r\n\"", 5)},
      {u"List", REG_MULTI_SZ, Bytes(std::u16string(u"a\0bc\0", 5))},
      {u"NoNul", REG_SZ, Bytes(u"abc", false)},
      {u"OddSize", REG_SZ, std::string("abc", 3)},
      {u"ShortDword", REG_DWORD, std::string("\x01\x02", 2)},
      {u"Empty", REG_BINARY, std::string()},
      {u"", REG_SZ, Bytes(u"default value")},
      {u"na\"me=%[x]\n\xD800", REG_SZ, Bytes(u"lone \xDC00 surrogate\ttab")},
  };
  HKEY k = Create(HKEY_CURRENT_USER, u"ControlPanel\\Comm");
  for (const ValueCase& c : cases) EXPECT_EQ(Set(k, c.name, c.type, c.data), ERROR_SUCCESS);

  kiv::machine::Use(root_);
  HKEY again = Open(HKEY_CURRENT_USER, u"controlpanel\\comm", KEY_READ);
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(kiv::text::Utf16ToUtf8(c.name));
    EXPECT_EQ(Query(again, c.name), std::make_pair(c.type, c.data));
  }
  EXPECT_EQ(Query(again, nullptr), Query(again, u""));
  EXPECT_EQ(Query(again, u"COUNT"), std::make_pair(REG_DWORD, std::string("\x2a\x00\x00\x80", 4)));
}

TEST_F(Registry, QueryTellsSizesAndRefusesSmallBuffers) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\MICROSOFT\\Shell\\AutoHide");
  ASSERT_EQ(Set(k, u"Name", REG_SZ, Bytes(u"abc")), ERROR_SUCCESS);

  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(k, u"name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u);  // the terminating NUL counts

  BYTE buffer[8] = {};
  size = 7;
  EXPECT_EQ(RegQueryValueEx(k, u"Name", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  size = 8;
  EXPECT_EQ(RegQueryValueEx(k, u"Name", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), Bytes(u"abc"));

  EXPECT_EQ(RegQueryValueEx(k, u"Name", nullptr, nullptr, buffer, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(k, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, DeletesValuesAndKeys) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\Kiv");
  Create(k, u"Child\\Grandchild");
  ASSERT_EQ(Set(k, u"v", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, u"V"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(k, u"V"), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteKey(k, u"Child"), ERROR_ACCESS_DENIED);  // a PC keeps a key that has subkeys
  EXPECT_EQ(RegDeleteKey(k, u"Child\\GRANDCHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(k, u"child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(k, u"Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u""), ERROR_ACCESS_DENIED);

  HKEY open = Open(HKEY_LOCAL_MACHINE, u"Software\\Kiv");
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Kiv"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(open, u"v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(Set(open, u"v", REG_DWORD, std::string(4, '\0')), ERROR_KEY_DELETED);
}

TEST_F(Registry, TerminalDeletesKeyWithItsSubkeys) {
  UseWithIni("[machine]\nkind=terminal\n");
  HKEY k = Create(HKEY_CURRENT_USER, u"A");
  Create(k, u"B\\C");
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, u"a"), ERROR_SUCCESS);
  HKEY gone = 0;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"A\\B\\C", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EnumeratesSubkeysInNameOrderAndValuesInOrderMade) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"Software\\Kiv");
  for (const char16_t* name : {u"beta", u"Alpha", u"gamma"}) Create(k, name);
  for (const char16_t* name : {u"z", u"a", u"m"}) ASSERT_EQ(Set(k, name, REG_SZ, Bytes(name)), ERROR_SUCCESS);

  std::vector<std::u16string> keys;
  char16_t name[16];
  DWORD cch = 16;
  for (DWORD i = 0; RegEnumKeyEx(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i, cch = 16)
    keys.emplace_back(name, cch);
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"gamma"}));
  cch = 5;  // "Alpha" needs 6 with its NUL
  EXPECT_EQ(RegEnumKeyEx(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 16;
  EXPECT_EQ(RegEnumKeyEx(k, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  std::vector<std::u16string> values;
  for (DWORD i = 0;; ++i) {
    cch = 16;
    DWORD type = 0;
    BYTE data[8];
    DWORD size = sizeof data;
    if (RegEnumValue(k, i, name, &cch, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), Bytes(std::u16string(name, cch)));
    values.emplace_back(name, cch);
  }
  EXPECT_EQ(values, (std::vector<std::u16string>{u"z", u"a", u"m"}));
  cch = 16;
  DWORD size = 1;
  BYTE small[1];
  EXPECT_EQ(RegEnumValue(k, 0, name, &cch, nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
}

TEST_F(Registry, HandlesKeepTheRightsTheyWereOpenedWith) {
  Create(HKEY_LOCAL_MACHINE, u"Software\\Kiv");
  HKEY reader = Open(HKEY_LOCAL_MACHINE, u"Software\\Kiv", KEY_READ);
  EXPECT_EQ(Set(reader, u"v", REG_DWORD, std::string(4, '\0')), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(reader, u"v"), ERROR_ACCESS_DENIED);
  HKEY child = 0;
  EXPECT_EQ(RegCreateKeyEx(reader, u"New", 0, nullptr, 0, KEY_READ, nullptr, &child, nullptr), ERROR_ACCESS_DENIED);

  HKEY writer = Open(HKEY_LOCAL_MACHINE, u"Software\\Kiv", KEY_WRITE);
  EXPECT_EQ(Set(writer, u"v", REG_DWORD, std::string(4, '\0')), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(writer, u"v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
}

// The hive is a text file people and set-up scripts can read and write.
TEST_F(Registry, HiveFileIsReadableText) {
  HKEY k = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\MICROSOFT\\Shell\\AutoHide");
  ASSERT_EQ(Set(k, u"Default", REG_DWORD, std::string("\x01\x00\x00\x00", 4)), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, u"Path", REG_SZ, Bytes(u"C:\\Kiv")), ERROR_SUCCESS);
  const std::string text = HiveText("HKEY_LOCAL_MACHINE");
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\Shell\\AutoHide]\n"
                      "\"Default\"=dword:00000001\n"
                      "\"Path\"=sz:\"C:\\Kiv\"\n"),
            std::string::npos)
      << text;

  MakeFile("registry/HKEY_CURRENT_USER.reg",
           "; set up by hand\r\n"
           "[HKEY_CURRENT_USER\\ControlPanel\\Comm]\r\n"
           "\"AutoCnct\"=dword:00000001\r\n"
           "broken line\r\n"
           "\"Name\"=sz:\"Term%0022s\"\r\n");
  HKEY comm = Open(HKEY_CURRENT_USER, u"ControlPanel\\Comm", KEY_READ);
  EXPECT_EQ(Query(comm, u"AutoCnct"), std::make_pair(REG_DWORD, std::string("\x01\x00\x00\x00", 4)));
  EXPECT_EQ(Query(comm, u"Name"), std::make_pair(REG_SZ, Bytes(u"Term\"s")));
}

TEST_F(Registry, ConcurrentWritersLoseNoUpdate) {
  Create(HKEY_CURRENT_USER, u"Shared");
  constexpr int kThreads = 6;
  constexpr int kValuesEach = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      HKEY k = 0;
      if (RegOpenKeyEx(HKEY_CURRENT_USER, u"Shared", 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return;
      for (int i = 0; i < kValuesEach; ++i) {
        const DWORD n = static_cast<DWORD>(t * 100 + i);
        std::u16string name = kiv::text::Utf8ToUtf16(std::to_string(n));
        RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4);
      }
      RegCloseKey(k);
    });
  }
  for (auto& t : threads) t.join();

  HKEY k = Open(HKEY_CURRENT_USER, u"Shared", KEY_READ);
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kValuesEach; ++i) {
      const DWORD n = static_cast<DWORD>(t * 100 + i);
      DWORD value = 0;
      DWORD size = 4;
      std::u16string name = kiv::text::Utf8ToUtf16(std::to_string(n));
      EXPECT_EQ(RegQueryValueEx(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS)
          << n;
      EXPECT_EQ(value, n);
    }
}

}  // namespace
