// A terminal's real-time lookup against the data server: the runtime on a terminal machine asks
// KivDB, running on a PC machine of its own, for a record kept in a book mapped to SQLite.
#include <gtest/gtest.h>

#include <string>

#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_lookup.h"
#include "kivdb_fixture.h"
#include "platform/codepage/format.h"

namespace kiv::app {
namespace {

using testing::kBook;

class RealtimeLookup : public testing::KivDbTest {};

TEST_F(RealtimeLookup, TheRecordComesFromTheServersBook) {
  const std::u16string book(kBook, kBook + sizeof kBook - 1);
  WriteUtf16("INI/app.ini",
             kiv::text::Format(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nREALTIME=1\r\n"
                               u"IP=127.0.0.1\r\nPORT=%d\r\nCMD=ODBC_SELECT_W\r\nARG1=%s\r\n"
                               u"ARG2=SELECT code, name, price FROM [Items$] WHERE code='%%s'\r\nSET=3001=1\r\n",
                               port_, book.c_str()));
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
  CKivLookupMan lookups;
  lookups.ReadSpec(ini, u"LOOKUP");
  std::u16string record;
  EXPECT_EQ(lookups.LookupRecord(2001, u"O'HARA", record), 0u);
  EXPECT_EQ(record, u"O'HARA\tWidget\t12");
  EXPECT_EQ(lookups.LookupRecord(2001, u"4711", record), 0u);
  EXPECT_EQ(record, u"4711\tBolt\t3");
  EXPECT_EQ(lookups.LookupRecord(2001, u"missing", record), lookup_error::kNotFound);
  EXPECT_EQ(record, u"not found");
}

}  // namespace
}  // namespace kiv::app
