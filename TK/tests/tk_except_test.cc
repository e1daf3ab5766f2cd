#include <gtest/gtest.h>

#include "TK/tk_except.h"
#include "TK/tk_singl.h"

TEST(Assertion, TextIsHexOfFileBackslashLine)
{
    tk_mail_assertion a("a", 7);
    EXPECT_STREQ(a.what(), "Internal error: \ncode=615c37");
    EXPECT_EQ(a.level(), 2);
    EXPECT_EQ(a.code(), 0);
}

TEST(Exception, EmptyMessageIsUnknown)
{
    tk_exception e("", 1);
    EXPECT_STREQ(e.what(), "Unknown exception");
    EXPECT_EQ(e.code(), 0);
}
