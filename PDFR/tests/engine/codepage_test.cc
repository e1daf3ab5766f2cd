// The ANSI code page: derived from the locale, set by tests, decoded through iconv.
#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace {

// Sets the process-wide ANSI code page for as long as the object lives and puts back the previous
// one when it is destroyed, so a failed expectation inside the scope does not carry the code page
// into later tests.
struct CodePageScope
{
    explicit CodePageScope(int cp) : saved(platform::ansi_code_page())
    {
        platform::set_ansi_code_page(cp);
    }
    ~CodePageScope() { platform::set_ansi_code_page(saved); }
    int saved;
};

// Traditional Chinese regions (zh_TW, zh_HK) give 950 whatever their encoding suffix, zh_SG gives
// 936, and a bare "zh" gives 1252, just as "C" and the empty locale do.
TEST(CodePage, LocaleNamesGiveTheirCodePage)
{
    const struct
    {
        const char* locale;
        int codePage;
    } cases[] = {
        {"ja_JP.UTF-8", 932},
        {"ja", 932},
        {"zh_CN.GB18030", 936},
        {"zh_SG", 936},
        {"ko_KR.EUC-KR", 949},
        {"zh_TW.Big5", 950},
        {"zh_HK.UTF-8", 950},
        {"zh", 1252},
        {"en_US.UTF-8", 1252},
        {"C", 1252},
        {"", 1252},
        {"de_DE@euro", 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::code_page_for_locale(c.locale), c.codePage) << c.locale;
}

TEST(CodePage, DoubleByteCodePages)
{
    // 1361 counts as double-byte; 874 and 0 do not.
    for (int cp : {932, 936, 949, 950, 1361})
        EXPECT_TRUE(platform::is_double_byte_code_page(cp)) << cp;
    for (int cp : {1250, 1252, 874, 0})
        EXPECT_FALSE(platform::is_double_byte_code_page(cp)) << cp;
}

// The last cases pin the edge rules: a lead byte with no trail byte becomes "?", the undefined
// 1252 byte 0x81 keeps its value as U+0081, and an unknown code page maps each byte to the code
// point of the same value.
TEST(CodePage, DecodesBytesOfEachCodePage)
{
    const struct
    {
        int codePage;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {932, "\x82\xA0", u"\u3042"}, // HIRAGANA A
        {932,
         "A\x82\xA0"
         "B",
         u"A\u3042B"},
        {936, "\xC4\xE3", u"\u4F60"},        // GBK "ni"
        {949, "\xB0\xA1", u"\uAC00"},        // Hangul GA
        {950, "\xA4\xA4", u"\u4E2D"},        // Big5 "zhong"
        {1252, "\xE7\xE3", u"\u00E7\u00E3"}, // one byte, one character
        {1252, "\x80", u"\u20AC"},           // euro sign
        {1252, "\x81", u"\u0081"},           // undefined byte keeps its value
        {932, "\x82", u"?"},                 // lead byte without its trail byte
        {4242, "\xE7\xE3", u"\u00E7\u00E3"}, // unknown code page: byte by byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::code_page_to_utf16(c.codePage, c.bytes), c.text)
            << c.codePage << " " << c.bytes;
    }
}

// The same bytes 82 A0 decode to one character under 932 but to two under 1252, and a character
// the code page cannot encode becomes "?".
TEST(CodePage, SettingTheCodePageChangesAnsiDecodingAndEncoding)
{
    {
        CodePageScope scope(932);
        EXPECT_EQ(platform::ansi_code_page(), 932);
        EXPECT_EQ(platform::ansi_to_utf16("\x82\xA0"), u"\u3042");
        EXPECT_EQ(platform::utf8_to_ansi("\xE3\x81\x82"), "\x82\xA0"); // あ
    }
    {
        CodePageScope scope(1252);
        EXPECT_EQ(platform::ansi_to_utf16("\x82\xA0"), u"\u201A\u00A0");
        EXPECT_EQ(platform::utf8_to_ansi("\xC3\xA7"
                                         "a"),
                  "\xE7"
                  "a");                                             // ç
        EXPECT_EQ(platform::utf8_to_ansi("x\xE3\x81\x82y"), "x?y"); // not in 1252
    }
}

} // namespace
