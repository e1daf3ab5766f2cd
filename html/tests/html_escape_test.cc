// Outside input in the pages: PDF text, link targets and the source path reach the HTML as text
// only. A real HTML parser (Python's html.parser) reads the written page and must find no script
// but the page's own, no event attribute but the body's onload, no href outside the allowed
// schemes, and the text as it stood in the PDF.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "html/HtmEscape.h"
#include "html/tests/html_test_support.h"

namespace {

using namespace htm_test;

// A hand-written page for HandDevice: each "w" line is one word with its numbers and font. The
// words js through data are the ones linkHostile looks up. The first word carries markup, AT&T
// carries a bare ampersand, and the last carries two control characters.
const char* const kHostilePage = "page 850 1100\nfont Times\n"
                                 "w 100 200 16 \"<script>alert(1)</script>\" font=Times\n"
                                 "w 400 200 16 AT&T font=Times\n"
                                 "w 100 240 16 js font=Times\n"
                                 "w 100 280 16 tab font=Times\n"
                                 "w 100 320 16 blank font=Times\n"
                                 "w 100 360 16 quote font=Times\n"
                                 "w 100 400 16 upper font=Times\n"
                                 "w 100 440 16 mail font=Times\n"
                                 "w 100 480 16 rel font=Times\n"
                                 "w 100 520 16 data font=Times\n"
                                 "w 100 560 16 \"ctl\\u0001\\u001fz\" font=Times\n";

// Owns every link action for the run, so the raw pointers stored in each word's link field stay
// valid after linkHostile returns. It only grows, across both tests that use it.
std::vector<std::unique_ptr<LinkURI>> gActions;

void linkHostile(html_layout::TextPage& page)
{
    // Each pair is a word of kHostilePage and the URI its link gets. Only quote, upper, mail and
    // rel are expected to give anchors. The script and data schemes, even disguised by a tab or a
    // leading blank, must give none.
    const std::pair<const char16_t*, const char*> links[] = {
        {u"js", "javascript:alert(1)"},
        {u"tab", "java\tscript:alert(1)"},
        {u"blank", " javascript:alert(1)"},
        {u"quote", "http://x/\"onmouseover=\"alert(1)"},
        {u"upper", "HTTPS://Upper.example/"},
        {u"mail", "mailto:someone@example.org"},
        {u"rel", "page_002.html#top"},
        {u"data", "data:text/html,<script>alert(1)</script>"},
    };
    for (const auto& [word, uri] : links) {
        gActions.push_back(uriAction(uri));
        // The word's link points into gActions, which keeps the action alive for the rest of the
        // run.
        findWord(page, word)->link = gActions.back().get();
    }
}

// rfind(ok, 0) == 0 is a starts-with test, and it is case-sensitive, so "HTTPS:" is listed apart
// from "https:". For example, "page_002.html#top" passes as relative, while "javascript:alert(1)"
// fails because it has a colon and no allowed prefix.
bool allowedHref(const std::string& href)
{
    // The value as the parser resolved it: what the browser follows.
    for (const char* ok : {"http:", "https:", "HTTPS:", "mailto:"})
        if (href.rfind(ok, 0) == 0)
            return true;
    return href.find(':') == std::string::npos; // relative
}

TEST(HtmlEscape, HostileTextLinksAndTitleStayTextInPageMode)
{
    // The source path holds a double quote, a closing script tag, a second script and a backslash,
    // so the page title written into the page's own script must stay one string that reads back
    // exactly as given.
    HandDevice d("/tmp/a\"</script><script>alert(2)</script>\\b.pdf", false, 1);
    d.page(kHostilePage, linkHostile);
    const auto items = parsed_items(d.cwd.path / "page_001.html");

    // Exactly two script items are allowed: the external func.js reference and the page's one
    // inline script.
    EXPECT_EQ(starting(items, "script"), (std::vector<std::string>{"src=func.js", "inline"}))
        << "the func.js reference and the page's own script only";
    EXPECT_EQ(starting(items, "pagetitle"),
              std::vector<std::string>{"/tmp/a\"</script><script>alert(2)</script>\\b.pdf"
                                       " - page 1 of 1"})
        << "the script's string holds the path as it is";
    // The body's onload is the only event attribute. The quote inside the link target must not
    // open an onmouseover attribute.
    EXPECT_EQ(starting(items, "event"), std::vector<std::string>{"body onload"});

    const auto anchors = starting(items, "anchor");
    for (const std::string& a : anchors)
        EXPECT_TRUE(allowedHref(a)) << a;
    // Items read "href|text" in page order. The href values are as the parser resolved them, so
    // the entity-escaped quote comes back as a plain quote inside the attribute.
    EXPECT_EQ(anchors, (std::vector<std::string>{"http://x/\"onmouseover=\"alert(1)|quote",
                                                 "HTTPS://Upper.example/|upper",
                                                 "mailto:someone@example.org|mail",
                                                 "page_002.html#top|rel"}))
        << "the quote stays inside the attribute; the other schemes give no anchor";
    // Every href attribute in the page belongs to one of these anchors, so no stray href appears
    // elsewhere.
    EXPECT_EQ(starting(items, "href").size(), anchors.size());

    // All page text comes back as a single text item, in which markup and the ampersand are plain
    // characters.
    const auto text = starting(items, "text");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("<script>alert(1)</script>"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("AT&T"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("ctl z"), std::string::npos) << "control characters are blanks";
}

TEST(HtmlEscape, SourcePathIsTitleTextInSingleFileMode)
{
    // The path also holds an already escaped "&amp;". It must read back literally, which shows it
    // was escaped again rather than passed through.
    const std::string path = "/tmp/a\"</title><script>alert(2)</script>&amp;.pdf";
    HandDevice d(path, true, 1);
    d.page(kHostilePage, linkHostile);
    const auto items = parsed_items(d.cwd.path / "index.html");
    // The single index file has no script and no event attribute at all, even with the hostile
    // path and links.
    EXPECT_EQ(starting(items, "script"), std::vector<std::string>{});
    EXPECT_EQ(starting(items, "event"), std::vector<std::string>{});
    EXPECT_EQ(starting(items, "title"), std::vector<std::string>{path});
}

TEST(HtmlEscape, LinkTargets)
{
    struct Case
    {
        const char* uri;
        const char* href; // null: no anchor
    };
    // Surrounding blanks are trimmed and "&" becomes "&amp;". A space and each UTF-8 byte are
    // percent-encoded (é is C3 A9), and quotes and angle brackets become references. The
    // javascript scheme in any case, split by a tab, newline or space, or led by a blank or
    // control gives no anchor, nor do vbscript, data, file, or an empty or blank target.
    const Case cases[] = {
        {"http://example.org/a?b=1&c=2", "http://example.org/a?b=1&amp;c=2"},
        {"  https://example.org/  ", "https://example.org/"},
        {"FTP://files.example/x", "FTP://files.example/x"},
        {"MailTo:a@b.example", "MailTo:a@b.example"},
        {"chapter2.html#s1", "chapter2.html#s1"},
        {"/abs/path", "/abs/path"},
        {"http://x/a b\xc3\xa9", "http://x/a%20b%C3%A9"},
        {"http://x/\"onmouseover=\"alert(1)", "http://x/&quot;onmouseover=&quot;alert(1)"},
        {"http://x/<b>'", "http://x/&lt;b&gt;&#39;"},
        {"javascript:alert(1)", nullptr},
        {"JavaScript:alert(1)", nullptr},
        {"java\tscript:alert(1)", nullptr},
        {"java\nscript:alert(1)", nullptr},
        {" javascript:alert(1)", nullptr},
        {"\x01javascript:alert(1)", nullptr},
        {"vbscript:msgbox", nullptr},
        {"data:text/html,x", nullptr},
        {"file:///etc/passwd", nullptr},
        {"java script:alert(1)", nullptr},
        {"", nullptr},
        {" \t ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto href = htm_link_href(c.uri);
        if (c.href) {
            ASSERT_TRUE(href.has_value());
            EXPECT_EQ(*href, c.href);
        } else {
            // The streamed *href is only evaluated when the expectation fails, which is exactly
            // when a value exists.
            EXPECT_FALSE(href.has_value()) << *href;
        }
    }
}

TEST(HtmlEscape, ScriptStringAndTextForms)
{
    EXPECT_EQ(htm_escape_js_string("C:\\a\\b.pdf"), "C:\\\\a\\\\b.pdf");
    // Quote, "<", ">", newline, apostrophe and "&" become \xHH escapes, so the string cannot close
    // the script or its quotes.
    EXPECT_EQ(htm_escape_js_string("\"</script>\n'&"), "\\x22\\x3C/script\\x3E\\x0A\\x27\\x26");
    EXPECT_EQ(htm_escape_js_string("\xc3\xa9\xf0\x9f\x98\x80\xff"), "\\u00E9\\uD83D\\uDE00\\xFF");
    // Control 0x01 becomes a blank. Both the UTF-8 é and the lone Latin-1 byte E9 become &#233;.
    EXPECT_EQ(htm_escape_text("a<b>&\"'\x01\xc3\xa9\xe9"), "a&lt;b&gt;&amp;&quot;&#39; &#233;&#233;");
}

// What dumpChar writes for the characters, one call each.
std::string dumped(std::u16string_view chars)
{
    // dumpChar writes to a FILE*, so its output is caught in a temporary file and read back.
    // Output longer than 255 bytes would be cut off.
    std::FILE* f = std::tmpfile();
    if (f == nullptr)
        return "no temporary file";
    for (char16_t c : chars)
        html_layout::TextPage::dumpChar(f, html_layout::htm_output_to_file, c);
    std::rewind(f);
    char buf[256] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    return std::string(buf, n);
}

TEST(HtmlEscape, DumpCharWritesMarkupCharactersAsReferencesAndControlsAsBlanks)
{
    // NUL, tab, 0x1F and DEL each give one blank, hence the four blanks expected. The lone
    // surrogate 0xD800 becomes U+FFFD, written as &#65533;.
    const char16_t chars[] = {u'a', u'<', u'>', u'&',   u'"',   0,   9,
                              0x1f, 0x7f, 0xe9, 0x20ac, 0xd800, u'z'};
    EXPECT_EQ(dumped(std::u16string_view(chars, std::size(chars))),
              "a&lt;&gt;&amp;&quot;    &#233;&#8364;&#65533;z");
}

// DEL and the C1 controls would reach a browser as Windows-1252 characters (U+0085 shows as an
// ellipsis): page text and title text write a blank for them, as for the controls below U+0020.
TEST(HtmlEscape, DeleteAndC1ControlsAreBlanksNotWindows1252Characters)
{
    struct Case
    {
        const char* name;
        char16_t ch;
        const char* utf8;
        const char* written;
    };
    // Each character goes to dumpChar as one UTF-16 unit and to htm_escape_text as UTF-8, and both
    // must write the same thing.
    const Case cases[] = {
        {"DEL", 0x7F, "\x7f", " "},
        {"the first C1 control", 0x80, "\xc2\x80", " "},
        {"next line, an ellipsis in Windows-1252", 0x85, "\xc2\x85", " "},
        {"the last C1 control", 0x9F, "\xc2\x9f", " "},
        {"the no-break space after them stays", 0xA0, "\xc2\xa0", "&#160;"},
        {"the tilde before them stays", 0x7E, "~", "~"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dumped(std::u16string_view(&c.ch, 1)), c.written) << c.name;
        EXPECT_EQ(htm_escape_text(c.utf8), c.written) << c.name;
    }
    // A lone byte that starts no UTF-8 sequence stands for its Latin-1 character.
    EXPECT_EQ(htm_escape_text("a\x85z\xe9"), "a z&#233;");
}

// A locale whose decimal point is a comma, built for the test (LC_NUMERIC only).
bool useCommaLocale(const fs::path& dir)
{
    // The source defines only LC_NUMERIC, with a comma decimal point. localedef compiles it into
    // dir/xx_YY, and LOCPATH lets setlocale find it. The return of std::system is ignored, so
    // success is judged by setlocale alone.
    const fs::path src = dir / "comma.src";
    writeFile(src, "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\n"
                   "grouping 3;3\nEND LC_NUMERIC\n");
    const std::string cmd = "localedef -c -i '" + src.string() + "' -f ANSI_X3.4-1968 '" +
                            (dir / "xx_YY").string() + "' >/dev/null 2>&1";
    std::system(cmd.c_str());
    ::setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "xx_YY") != nullptr;
}

TEST(HtmlEscape, NumbersKeepTheirPointInAnyLocale)
{
    TempCwd tmp;
    ASSERT_TRUE(useCommaLocale(tmp.path)) << "localedef could not build the test locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // This shows that snprintf itself now writes a comma, so any point in the page comes from the
    // device's own formatting.
    EXPECT_STREQ(probe, "1,5") << "the locale is in effect";

    // The device lives in an inner scope, so its page is written before the locale is reset. The
    // reset comes before the checks, so later tests run in the C locale whatever they find.
    std::string page;
    {
        HandDevice d;
        page = d.page("page 850 1100\nfont Times\nw 100 200 16 Hello font=Times\n");
    }
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    EXPECT_NE(page.find("font-size: 21.3px"), std::string::npos) << page;
    EXPECT_NE(page.find("<body  id=\"21.3\""), std::string::npos);
    EXPECT_EQ(page.find(",3px"), std::string::npos);
    // A small negative value keeps its sign, and +infinity (1.0 / 0.0) is written as "0.0", not
    // "inf".
    EXPECT_EQ(htm_fixed1(-0.04), "-0.0");
    EXPECT_EQ(htm_fixed1(1.0 / 0.0), "0.0");
}

} // namespace
