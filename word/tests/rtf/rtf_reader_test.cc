// The written page read back by a real word processor (LibreOffice, when installed): the link
// target with "}", "\" and '"' survives, the vertical text box keeps a vertical writing mode,
// the table has its rows, and the text after the link is not lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <Link.h>
#include <Object.h>
#include <goo/GooString.h>

#include "word/tests/rtf/rtf_test_support.h"

namespace word_layout {
namespace {

using namespace rtf_test;

constexpr const char* kPage = R"(
grid x=72 y=100 lh=14 size=10
|Item       Qty     Price
|Apple        3      1.50
|Banana      12     10.25
|Cherry     100      0.75
|Date         7    120.00
end
w 72 300 12 see
w 100 300 12 this
w 130 300 12 link
w 160 300 12 after
w 72 330 12 "{brace}"
word VERTICAL 400 400 412 500 vertical=2 size=10
)";

bool haveReader()
{
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RtfReader, LinksTablesAndVerticalTextReadBack)
{
    if (!haveReader())
        GTEST_SKIP() << "soffice is not installed";
    char tmpl[] = "/tmp/rtf_reader_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir(tmpl);
    struct Cleanup
    {
        std::filesystem::path p;
        ~Cleanup() { std::filesystem::remove_all(p); }
    } cleanup{dir};

    Object o(new GooString("http://e.x/a}b\\c\"d"));
    LinkURI uri(&o, std::nullopt);
    const struct
    {
        const char* name;
        Mode mode;
        bool tables;
        int rows;
    } cases[] = {{"exact", Mode::Exact, false, 0},
                 {"optimized_tables", Mode::Optimized, true, 5},
                 {"flowing_tables", Mode::Flowing, true, 5}};
    for (const auto& c : cases) {
        TextPage page;
        loadFixture(kPage, page);
        for (TextWord* w = page.words; w; w = w->next)
            if (w->str() == u"this" || w->str() == u"link")
                w->link = &uri;
        FakeMetrics metrics;
        const std::string body = writePage(page, c.mode, c.tables, metrics).rtf;
        const std::string doc =
            "{\\rtf \\ansi\\ansicpg1252\\deff0\\viewkind1\\margt80\\margb50\\margr120\r\n"
            "{\\fonttbl{\\f10\\fswiss\\fcharset0 Arial;}}\r\n\\pgwsxn12240\\pghsxn15840\r\n"
            "{\\colortbl;\\red0\\green0\\blue0;}\r\n" +
            body + "\\sect\\sectd\\pard\\plain\r\n}\r\n";
        ASSERT_TRUE(rtf_check::check(doc).ok()) << rtf_check::check(doc).text();
        std::ofstream(dir / (std::string(c.name) + ".rtf"), std::ios::binary) << doc;
    }
    const std::string cmd = "cd '" + dir.string() +
                            "' && timeout 180 soffice --headless --norestore "
                            "-env:UserInstallation=file://" +
                            dir.string() + "/profile --convert-to fodt *.rtf >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fodt = readFile(dir / (std::string(c.name) + ".fodt"));
        ASSERT_FALSE(fodt.empty());
        EXPECT_EQ(countOf(fodt, "xlink:href=\"http://e.x/a%7Db%5Cc%22d\""), 1);
        EXPECT_GE(countOf(fodt, "writing-mode=\"bt-lr\"") + countOf(fodt, "writing-mode=\"tb-rl\""),
                  1);
        EXPECT_EQ(countOf(fodt, "<table:table-row"), c.rows);
        for (const char* w : {"Banana", "after", "{brace}", "VERTICAL"})
            EXPECT_NE(fodt.find(w), std::string::npos) << w;
    }
}

} // namespace
} // namespace word_layout
