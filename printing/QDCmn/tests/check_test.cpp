#include <cstdint>
#include <vector>

#include "qdcmn_fixture.h"

namespace {

struct TypeCase {
  const char16_t* text;
  win::DWORD type;
  win::BOOL expected;
};

TEST_F(QdcmnTest, TypeChecksRefuseBlanksAndPartlyNumericText) {
  const TypeCase cases[] = {
      {u"12", 1, 1},       {u" 12", 1, 0},    {u"12 ", 1, 0},    {u"-12", 1, 1},       {u"+7", 1, 1},
      {u"", 1, 0},         {u"1.5", 1, 0},    {u"0x1A", 1, 0},   {u"-12.5", 2, 1},     {u"1e5", 2, 1},
      {u".5", 2, 1},       {u"5.", 2, 1},     {u".", 2, 0},      {u"1e", 2, 0},        {u"inf", 2, 0},
      {u"nan", 2, 0},      {u"0x1p3", 2, 0},  {u" 1.5", 2, 0},   {u"20240229", 3, 1},  {u"20230229", 3, 0},
      {u"anything", 0, 1}, {u"12", 0x101, 1}, {u"12", 4, 0},     {nullptr, 1, 0},
  };
  for (const TypeCase& c : cases)
    EXPECT_EQ(QDCheck_Type(c.text, c.type), c.expected) << (c.text ? U8(c.text) : "null") << " type " << c.type;
}

TEST_F(QdcmnTest, SingleChecksOnTheirEdges) {
  EXPECT_EQ(QDCheck_Empty(nullptr), 0);
  EXPECT_EQ(QDCheck_Empty(u""), 0);
  EXPECT_EQ(QDCheck_Empty(u"a"), 1);
  EXPECT_EQ(QDCheck_Zorome(u"1223"), 0);
  EXPECT_EQ(QDCheck_Zorome(u"1212"), 1);
  EXPECT_EQ(QDCheck_Char(u"ABBA", u"AB"), 1);
  EXPECT_EQ(QDCheck_Char(u"ABC", u"AB"), 0);
  EXPECT_EQ(QDCheck_Char(u"ABC", u""), 1);
  EXPECT_EQ(QDCheck_Char(nullptr, u"AB"), 0);

  const char16_t* list[] = {u"AB", nullptr, u"XY"};
  EXPECT_EQ(QDCheck_DataArray(u"AB", list, 3), 1);
  EXPECT_EQ(QDCheck_DataArray(u"XY", list, 3), 0) << "the null entry ends the list";
  EXPECT_EQ(QDCheck_DataArray(u"A", list, 3), 0);
  EXPECT_EQ(QDCheck_DataArray(u"A", nullptr, 3), 1);
  EXPECT_EQ(QDCheck_DataArray(u"A", list, 0), 1);
  EXPECT_EQ(QDCheck_DataArray(u"AB", list, -1), 0);
  EXPECT_EQ(QDCheck_LeftArray(u"ABC", list, 3), 1);
  EXPECT_EQ(QDCheck_LeftArray(u"A", list, 3), 0);
}

struct RuleCase {
  const char* name;
  const char16_t* text;
  win::DWORD type;
  QdCheckRule rule;
  win::DWORD expected;
};

std::intptr_t T(const char16_t* text) { return reinterpret_cast<std::intptr_t>(text); }

TEST_F(QdcmnTest, EachRuleKindGivesItsCode) {
  StartAt("2024-03-10T09:00:00");
  static const std::intptr_t lengths[] = {2, 4};
  static const std::intptr_t places[] = {0, 2};
  static const std::intptr_t values[] = {T(u"RED"), T(u"BLUE")};
  const RuleCase cases[] = {
      {"not empty", u"", 0, {1, 0, nullptr}, 0x80810001},
      {"integer type", u"1.5", 1, {2, 0, nullptr}, 0x80810003},
      {"decimal type", u"x", 2, {2, 0, nullptr}, 0x80810004},
      {"date type", u"20240230", 3, {2, 0, nullptr}, 0x80810005},
      {"text type passes", u"x", 0, {2, 0, nullptr}, 0},
      {"characters", u"12A", 0, {3, T(u"0123456789"), nullptr}, 0x80810006},
      {"minimum length of a decimal counts integer digits", u"-12.5", 2, {4, 3, nullptr}, 0x80810007},
      {"minimum length met", u"-123.5", 2, {4, 3, nullptr}, 0},
      {"maximum length of text", u"ABCD", 0, {5, 3, nullptr}, 0x80810008},
      {"length rules pass other types", u"ABCD", 7, {5, 3, nullptr}, 0},
      {"length in list", u"ABC", 0, {6, 2, lengths}, 0x80810009},
      {"length in list met", u"ABCD", 0, {6, 2, lengths}, 0},
      {"minimum places", u"1.5", 2, {7, 2, nullptr}, 0x8081000A},
      {"minimum places only for decimals", u"15", 1, {7, 2, nullptr}, 0},
      {"maximum places", u"1.555", 2, {8, 2, nullptr}, 0x8081000B},
      {"places in list", u"1.5", 2, {9, 2, places}, 0x8081000C},
      {"minimum text value", u"ABC", 0, {10, T(u"ABD"), nullptr}, 0x8081000D},
      {"minimum integer value compares numbers", u"9", 1, {10, T(u"10"), nullptr}, 0x8081000D},
      {"maximum integer value", u"11", 1, {11, T(u"10"), nullptr}, 0x8081000E},
      {"maximum decimal value", u"10.01", 2, {11, T(u"10"), nullptr}, 0x8081000E},
      {"date not before today+1", u"20240310", 3, {10, T(u"1"), nullptr}, 0x8081000D},
      {"date on today+1", u"20240311", 3, {10, T(u"1"), nullptr}, 0},
      {"date after today+30", u"20240410", 3, {11, T(u"30"), nullptr}, 0x8081000E},
      {"value in list", u"GREEN", 0, {12, 2, values}, 0x8081000F},
      {"value in list met", u"BLUE", 0, {12, 2, values}, 0},
      {"begins with", u"GREY", 0, {13, 2, values}, 0x80810010},
      {"begins with met", u"REDDISH", 0, {13, 2, values}, 0},
      {"neighbours", u"1223", 0, {14, 0, nullptr}, 0x80810011},
  };
  for (const RuleCase& c : cases) {
    const QdCheckRule* rules[] = {&c.rule, nullptr};
    EXPECT_EQ(QDCheck_CheckArray(c.text, c.type, rules), c.expected) << c.name;
  }
}

TEST_F(QdcmnTest, RuleListStopsAtTheFirstFailureAndAtItsEnd) {
  const QdCheckRule notEmpty{1, 0, nullptr}, maxLength{5, 2, nullptr}, digits{3, T(u"0123456789"), nullptr};
  const QdCheckRule end{0, 0, nullptr};
  const QdCheckRule* rules[] = {&notEmpty, &maxLength, &digits, nullptr};
  EXPECT_EQ(QDCheck_CheckArray(u"ABC", 0, rules), 0x80810008u);
  EXPECT_EQ(QDCheck_CheckArray(u"AB", 0, rules), 0x80810006u);
  EXPECT_EQ(QDCheck_CheckArray(u"12", 0, rules), 0u);
  EXPECT_EQ(QDCheck_CheckArray(nullptr, 0, rules), 0x80810001u);
  const QdCheckRule* ended[] = {&notEmpty, &end, &digits, nullptr};
  EXPECT_EQ(QDCheck_CheckArray(u"AB", 0, ended), 0u);
  EXPECT_EQ(QDCheck_CheckArray(u"AB", 0, nullptr), 0u);
  EXPECT_EQ(QDError_GetError(), 0u) << "checks record nothing";
}

}  // namespace
