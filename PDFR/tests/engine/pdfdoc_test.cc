// Opening documents: passwords, the two failure messages, page trees and boxes, links and
// drawable annotations.  The golden test runs pdfr-probe over the engine fixtures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "PDFR/Annot.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/Link.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/pdf_error_messages.h"
#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "platform/codepage.h"

namespace {

// Joins the name to the build-defined MW_FIXTURE_DIR unchanged, case included.
std::string fixture(const char* name)
{
    return std::string(MW_FIXTURE_DIR) + "/" + name;
}

// Reads the whole file in binary mode, so CRLF line ends come back as written; a file that does
// not open gives an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Each test gets fresh GlobalParams before it runs and has them destroyed after. This lets
// DocumentsWithoutParameters, which asserts that none exist, run in the same program.
class Documents : public ::testing::Test
{
protected:
    void SetUp() override { params = std::make_unique<pdfr::GlobalParams>(); }
    void TearDown() override { params.reset(); }
    std::unique_ptr<pdfr::GlobalParams> params;
};

// Appends each run's combined output after a "$ pdfr-probe ..." header and follows it with the
// exit status. One string then records the messages, their order and the exit codes of every run
// for comparison with the golden file.
TEST(DocumentGolden, ProbeOutputOfEveryEngineFixture)
{
    // Arguments of pdfr-probe, run in the fixture folder.
    const char* const runs[] = {
        "engine-rc4-r3.pdf",
        "engine-rc4-r3.pdf --owner=owner",
        "engine-rc4-r3.pdf --user=user",
        "engine-rc4-r3.pdf --owner=user",
        "engine-rc4-r3.pdf --owner=user --user=user",
        "engine-rc4-r3.pdf --owner=wrong --user=wrong",
        "engine-rc4-r2.pdf --user=user",
        "engine-rc4-empty-user.pdf --owner=wrong",
        "engine-aes.pdf",
        "engine-aes.pdf --owner=owner --user=user",
        "engine-encrypt-o31.pdf",
        "engine-encrypt-u33.pdf",
        "engine-encrypt-no-id.pdf",
        "engine-encrypt-id-number.pdf",
        "engine-encrypt-filter.pdf",
        "engine-encrypt-v4.pdf",
        "engine-garbage.pdf",
        "engine-missing.pdf",
        "ENGINE-PLAIN.PDF",
        "engine-header-offset.pdf",
        "engine-header-late.pdf",
        "engine-version-20.pdf",
        "engine-crop-boxes.pdf",
        "engine-crop-inherited.pdf",
        "engine-rotate.pdf",
        "engine-kids-loop.pdf",
        "engine-contents-wrong.pdf",
        "engine-links-annots.pdf",
    };
    const std::string probe = std::string(MW_BINARY_DIR) + "/PDFR/pdfr-probe";
    std::string actual;
    for (const char* args : runs) {
        actual += std::string("$ pdfr-probe ") + args + "\n";
        // HOME points at a folder that does not exist, so no per-user settings can change the
        // output. The probe runs inside the fixture folder so arguments name files relatively, and
        // 2>&1 puts stderr into the captured text in order.
        const std::string cmd =
            "cd '" MW_FIXTURE_DIR "' && HOME=/nonexistent '" + probe + "' " + args + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        size_t n;
        // Reads in 512-byte pieces until fread returns 0 at the end of the pipe.
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            actual.append(buf, n);
        const int status = pclose(p);
        // WEXITSTATUS turns pclose's wait status into the probe's exit code.
        actual += "exit " + std::to_string(WEXITSTATUS(status)) + "\n";
    }
    const std::string goldenPath = std::string(MW_SOURCE_DIR) + "/PDFR/tests/engine/probe.golden";
    // With MW_UPDATE_GOLDEN set to any value, the golden file is overwritten with this run's
    // output and the test is skipped instead of compared.
    if (std::getenv("MW_UPDATE_GOLDEN")) {
        std::ofstream(goldenPath, std::ios::binary) << actual;
        GTEST_SKIP() << "golden rewritten";
    }
    EXPECT_EQ(actual, slurp(goldenPath)) << "rerun with MW_UPDATE_GOLDEN=1 and review the diff";
}

// Every refused open must throw a tk_exception at level 1 with code 0, whose text is one of the
// two fixed messages. A missing or wrong password gives bad_password. AES with the right
// passwords, a garbage file and a looping page tree all give cannot_read.
TEST_F(Documents, FailuresCarryTheProductMessagesAtLevelOne)
{
    const struct
    {
        const char* file;
        std::optional<std::string> owner, user;
        const char* message;
    } cases[] = {
        {"engine-rc4-r3.pdf", std::nullopt, std::nullopt, pdfr::pdf_error_messages::bad_password},
        {"engine-rc4-r3.pdf", "user", std::nullopt, pdfr::pdf_error_messages::bad_password},
        {"engine-aes.pdf", "owner", "user", pdfr::pdf_error_messages::cannot_read},
        {"engine-garbage.pdf", std::nullopt, std::nullopt, pdfr::pdf_error_messages::cannot_read},
        {"engine-kids-loop.pdf", std::nullopt, std::nullopt, pdfr::pdf_error_messages::cannot_read},
    };
    for (const auto& c : cases) {
        try {
            pdfr::PDFDoc doc(fixture(c.file), c.owner, c.user);
            // Reached only when the constructor returned; every case here is expected to throw.
            ADD_FAILURE() << c.file << " opened";
        } catch (const tk_exception& e) {
            EXPECT_EQ(e.level(), 1) << c.file;
            EXPECT_EQ(e.code(), 0) << c.file;
            EXPECT_STREQ(e.what(), c.message) << c.file;
        }
    }
    // Pins the exact wording, including the embedded line break.
    EXPECT_EQ(std::string(pdfr::pdf_error_messages::cannot_read),
              "The program cannot read PDF document. It might be corrupted or\n"
              "does not comply with Adobe PDF format.");
}

// Each case opens a tk_logger at level 2 on the same file before opening the document. The file
// must then hold only that case's reason, CRLF-terminated, and it is removed after the loop.
TEST_F(Documents, EncryptionCheckTracesWhyItRefused)
{
    const std::string log = std::string(MW_BINARY_DIR) + "/engine-pdfdoc-trace.log";
    const struct
    {
        const char* file;
        const char* trace;
    } cases[] = {
        {"engine-encrypt-filter.pdf", "Unknown security handler 'OtherSecurity'\r\n"},
        {"engine-encrypt-v4.pdf",
         "Unsupported version/revision (4/4) of Standard security handler\r\n"},
        {"engine-encrypt-o31.pdf", "Weird encryption info\r\n"},
        {"engine-encrypt-no-id.pdf", "Weird encryption info\r\n"},
        {"engine-encrypt-id-number.pdf", "Weird encryption info\r\n"},
        {"engine-rc4-r3.pdf", "Incorrect password\r\n"},
        {"engine-garbage.pdf", "Couldn't read xref table\r\n"},
        {"engine-contents-wrong.pdf", "Couldn't read page catalog\r\n"},
        {"engine-kids-loop.pdf", "Couldn't read page catalog\r\n"},
    };
    for (const auto& c : cases) {
        tk_logger logger(log, 2, true, false);
        EXPECT_THROW(pdfr::PDFDoc(fixture(c.file)), tk_exception) << c.file;
        EXPECT_EQ(slurp(log), c.trace) << c.file;
    }
    std::remove(log.c_str());
}

// Reads back the version, revision and key length of opened documents; an unencrypted document
// reports zero for all three.
TEST_F(Documents, EncryptionStateOfOpenedDocuments)
{
    const struct
    {
        const char* file;
        const char* user;
        bool encrypted;
        int v, r, keyLength;
    } cases[] = {
        {"engine-plain.pdf", nullptr, false, 0, 0, 0},
        {"engine-rc4-r2.pdf", "user", true, 1, 2, 5},
        {"engine-rc4-r3.pdf", "user", true, 2, 3, 16},
    };
    for (const auto& c : cases) {
        pdfr::PDFDoc doc(fixture(c.file), std::nullopt,
                         c.user ? std::optional<std::string>(c.user) : std::nullopt);
        ASSERT_TRUE(doc.isOk()) << c.file;
        EXPECT_EQ(doc.isEncrypted(), c.encrypted) << c.file;
        EXPECT_EQ(doc.getEncryptionVersion(), c.v) << c.file;
        EXPECT_EQ(doc.getEncryptionRevision(), c.r) << c.file;
        EXPECT_EQ(doc.getKeyLength(), c.keyLength) << c.file;
    }
}

// The password is passed as UTF-8 bytes. The document opens only if the engine converts them to
// the ANSI code page set here, 1252. The earlier code page is restored afterwards.
TEST_F(Documents, PasswordTextGoesInTheAnsiCodePage)
{
    const int saved = platform::ansi_code_page();
    platform::set_ansi_code_page(1252);
    pdfr::PDFDoc doc(fixture("engine-rc4-accented.pdf"), std::nullopt, "\xC3\xA7\xC3\xA9"); // çé
    EXPECT_TRUE(doc.isOk());
    platform::set_ansi_code_page(saved);
}

// With parameters present, a missing file does not throw. The document is simply not ok, and each
// accessor returns zero or null instead of failing.
TEST_F(Documents, MissingFileIsNotOkAndSafe)
{
    pdfr::PDFDoc doc(fixture("engine-no-such-file.pdf"));
    EXPECT_FALSE(doc.isOk());
    EXPECT_EQ(doc.getNumPages(), 0);
    EXPECT_EQ(doc.getPage(1), nullptr);
    EXPECT_EQ(doc.getCatalog(), nullptr);
    EXPECT_EQ(doc.getLinks(), nullptr);
    // A folder is not a document either.
    pdfr::PDFDoc folder(MW_FIXTURE_DIR);
    EXPECT_FALSE(folder.isOk());
}

// Uses plain TEST, not the Documents fixture, so no GlobalParams exist. Opening must then throw a
// level-2 tk_exception, unlike the level-1 messages for bad documents.
TEST(DocumentsWithoutParameters, OpeningIsAnInternalErrorNotACrash)
{
    ASSERT_FALSE(pdfr::GlobalParams::exists());
    try {
        pdfr::PDFDoc doc(fixture("engine-plain.pdf"));
        ADD_FAILURE() << "opened without global parameters";
    } catch (const tk_exception& e) {
        EXPECT_EQ(e.level(), 2);
    }
}

// getPage counts from 1, so 0 and one past the last page give null. findPage maps a page reference
// back to its number and gives 0 for a reference that is not a page.
TEST_F(Documents, PageAttributesAndAccessors)
{
    pdfr::PDFDoc doc(fixture("engine-crop-boxes.pdf"));
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(doc.getNumPages(), 5);
    EXPECT_EQ(doc.getPage(0), nullptr);
    EXPECT_EQ(doc.getPage(6), nullptr);
    pdfr::Page* page = doc.getPage(2);
    EXPECT_EQ(page->getNum(), 2);
    // Bleed, trim and art boxes default to the crop box.
    for (const PDFRectangle* r : {page->getAttrs()->getBleedBox(), page->getAttrs()->getTrimBox(),
                                  page->getAttrs()->getArtBox()}) {
        EXPECT_EQ(*r, PDFRectangle(10, 10, 90, 90));
    }
    // Page 2 has neither /Contents nor /Annots, so both unresolved entries read as null.
    EXPECT_TRUE(page->getContentsNF().isNull());
    EXPECT_TRUE(page->getAnnotsNF().isNull());
    EXPECT_NE(doc.getCatalog()->getPageRef(2).num, -1);
    EXPECT_EQ(doc.getCatalog()->findPage(doc.getCatalog()->getPageRef(2)), 2);
    EXPECT_EQ(doc.getCatalog()->findPage(Ref{9999, 0}), 0);
}

// When links overlap, the last one holding the point wins. (100,500) is a corner of a Rect written
// with its corners swapped, so the rectangle is put in order before testing. (51,50) and
// (200,499.9) lie just outside every link.
TEST_F(Documents, LinksFindTheLastLinkHoldingAPointEdgesIncluded)
{
    pdfr::PDFDoc doc(fixture("engine-links-annots.pdf"));
    ASSERT_TRUE(doc.isOk());
    ASSERT_TRUE(doc.getCatalog()->getBaseURI());
    EXPECT_EQ(*doc.getCatalog()->getBaseURI(), "http://example.com/docs/");
    Object annots = doc.getPage(1)->getAnnots();
    // Relative URIs are resolved against the catalog's base URI, which is why page2.html comes
    // back as a full address.
    pdfr::Links links(annots, doc.getCatalog()->getBaseURI());
    ASSERT_EQ(links.getNumLinks(), 2);
    const struct
    {
        double x, y;
        const char* uri;
    } cases[] = {
        {100, 500, "http://example.com/docs/page2.html"}, // corner of the reordered Rect
        {300, 700, "http://example.com/docs/page2.html"},
        {50, 50, "http://other.example/x"},
        {51, 50, nullptr},
        {200, 499.9, nullptr},
    };
    for (const auto& c : cases) {
        LinkAction* action = links.find(c.x, c.y);
        if (!c.uri) {
            EXPECT_EQ(action, nullptr) << c.x << "," << c.y;
            continue;
        }
        ASSERT_NE(action, nullptr) << c.x << "," << c.y;
        ASSERT_EQ(action->getKind(), actionURI);
        EXPECT_EQ(static_cast<LinkURI*>(action)->getURI(), c.uri);
    }

    // Annots counts the drawable annotations of the same array: three here, against two links.
    pdfr::Annots drawable(doc.getXRef(), annots);
    EXPECT_EQ(drawable.getNumAnnots(), 3);
}

} // namespace

namespace {

// The first page takes its media box, rotation and Font resources through the tree. The second
// page's resources hold a ProcSet array but no Font dictionary, and its rotation is 180.
TEST_F(Documents, TreeShapesAndInheritedAttributes)
{
    // An intermediate node without /Type, a number among the kids, inherited resources and
    // rotation.
    pdfr::PDFDoc doc(fixture("engine-tree-shapes.pdf"));
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(doc.getNumPages(), 2);
    pdfr::Page* first = doc.getPage(1);
    pdfr::Page* second = doc.getPage(2);
    EXPECT_EQ(*first->getMediaBox(), PDFRectangle(0, 0, 500, 500));
    EXPECT_EQ(first->getRotate(), 90);
    EXPECT_EQ(second->getRotate(), 180);
    ASSERT_NE(first->getResourceDict(), nullptr);
    EXPECT_TRUE(first->getResourceDict()->lookup("Font").isDict());
    ASSERT_NE(second->getResourceDict(), nullptr);
    EXPECT_FALSE(second->getResourceDict()->lookup("Font").isDict());
    EXPECT_TRUE(second->getResourceDict()->lookup("ProcSet").isArray());
}

} // namespace

namespace {

// Each page writes a media box with zero width or height, which counts as absent, so the inherited
// box is used instead. That box is 612x792 for the first three pages and the Pages node's 300x400
// for the fourth; getBox gives the same rectangle.
TEST_F(Documents, MediaBoxWithoutAreaFallsBackToTheInheritedBox)
{
    // A box without area would give a page of no size and lose its text; it counts as missing.
    pdfr::PDFDoc doc(fixture("hostile-media-empty.pdf"));
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(doc.getNumPages(), 4);
    const struct
    {
        const char* box; // as the page writes it
        PDFRectangle expected;
    } cases[] = {
        {"[0 0 0 0]", PDFRectangle(0, 0, 612, 792)},
        {"[0 0 0 792]", PDFRectangle(0, 0, 612, 792)},
        {"[0 300 612 300]", PDFRectangle(0, 0, 612, 792)},
        {"[0 0 0 0] under a Pages node of [0 0 300 400]", PDFRectangle(0, 0, 300, 400)},
    };
    // Pages are numbered from 1, hence the pre-increment in the loop.
    int page = 0;
    for (const auto& c : cases) {
        pdfr::Page* p = doc.getPage(++page);
        ASSERT_NE(p, nullptr) << c.box;
        EXPECT_EQ(*p->getMediaBox(), c.expected) << c.box;
        EXPECT_EQ(*p->getBox(), c.expected) << c.box;
    }
}

} // namespace
