// The document's file as the engine reads it: every byte as the file holds it, through blocks
// and at offsets beyond 2 GiB; and a file that changes while it is read (cut short, cut to
// nothing, rewritten) fails as unreadable instead of raising a signal, while a file that is
// removed or replaced by another under its name is read to the end as it was opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "PDFR/DocumentFile.h"
#include "PDFR/GlobalParams.h"
#include "PDFR/PDFDoc.h"
#include "PDFR/page_turn.h"
#include "PDFR/pdf_error_messages.h"
#include "TK/tk_except.h"
#include "testsupport/sparse_pdf.h"

namespace fs = std::filesystem;

namespace {

class TempFolder
{
public:
    TempFolder()
    {
        std::string tmpl = ::testing::TempDir() + "docfile-XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
        path = tmpl;
    }
    ~TempFolder() { fs::remove_all(path); }
    fs::path path;
};

void write_bytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every character a page draws, counted.
std::int64_t characters(const pdfr::quarter_turn_counter& c)
{
    std::int64_t n = 0;
    for (auto k : c.directions.count)
        n += k;
    return n;
}

// A sparse file of `size` bytes (a hole) with `bytes` written at `offset`; false when the file
// system gives the hole real blocks (no sparse files there).
bool make_sparse(const fs::path& p, long long size, long long offset, const std::string& bytes)
{
    const int fd = ::open(p.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, size) == 0 &&
              ::pwrite(fd, bytes.data(), bytes.size(), offset) ==
                  static_cast<ssize_t>(bytes.size());
    struct stat st;
    ok = ok && ::fstat(fd, &st) == 0 && st.st_blocks * 512LL < (64LL << 20);
    ::close(fd);
    return ok;
}

// Reads the whole stream with getChar, lookChar and getChars in turn, as Poppler's parsers do.
std::string read_mixed(Stream* s)
{
    std::string got;
    unsigned char buf[777];
    for (int round = 0;; ++round) {
        if (round % 3 == 2) {
            const int n = s->doGetChars(sizeof buf, buf);
            if (n == 0)
                break;
            got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
            continue;
        }
        const int look = s->lookChar();
        const int c = s->getChar();
        EXPECT_EQ(look, c);
        if (c == EOF)
            break;
        got.push_back(static_cast<char>(c));
    }
    return got;
}

TEST(BlockStream, ReadsTheBytesOfTheFileWhereverItIsAsked)
{
    TempFolder tmp;
    const fs::path file = tmp.path / "bytes.bin";
    // Three and a half blocks of bytes that differ from block to block.
    std::string bytes(pdfr::DocumentFile::kMaxRead * 7 / 2, '\0');
    std::mt19937 rng(7);
    for (char& c : bytes)
        c = static_cast<char>(rng());
    write_bytes(file, bytes);

    auto f = pdfr::DocumentFile::open(file.string());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), static_cast<Goffset>(bytes.size()));
    pdfr::BlockStream whole(f, 0, f->size(), Object(objNull));
    whole.reset();
    EXPECT_EQ(read_mixed(&whole), bytes);

    const Goffset block = pdfr::DocumentFile::kMaxRead;
    struct Sub
    {
        Goffset start;
        bool limited;
        Goffset length;
    };
    const Sub subs[] = {
        {0, true, 10},
        {block - 3, true, 7},              // across a block edge
        {block - 1, true, 2 * block + 5},  // across two edges
        {3 * block + 100, false, 0},       // to the end
        {static_cast<Goffset>(bytes.size()) - 4, true, 100}, // past the end: cut at it
        {static_cast<Goffset>(bytes.size()) + 10, false, 0}, // beyond the end: nothing
    };
    for (const Sub& sub : subs) {
        std::unique_ptr<Stream> s(whole.makeSubStream(sub.start, sub.limited, sub.length,
                                                      Object(objNull)));
        s->reset();
        const auto from = static_cast<size_t>(std::min<Goffset>(sub.start, bytes.size()));
        const size_t n = sub.limited ? static_cast<size_t>(sub.length) : std::string::npos;
        const std::string want = bytes.substr(from, n);
        EXPECT_EQ(read_mixed(s.get()), want) << "from " << sub.start;
        EXPECT_EQ(s->getPos(), sub.start + static_cast<Goffset>(want.size()));
    }

    // Positions: set from the start and from the end, a moved start.
    whole.setPos(block + 1);
    EXPECT_EQ(whole.getChar(), bytes[block + 1] & 0xff);
    whole.setPos(5, -1);
    EXPECT_EQ(whole.getPos(), static_cast<Goffset>(bytes.size()) - 5);
    EXPECT_EQ(whole.getChar(), bytes[bytes.size() - 5] & 0xff);
    whole.moveStart(block + 2);
    EXPECT_EQ(whole.getStart(), block + 2);
    EXPECT_EQ(whole.getChar(), bytes[block + 2] & 0xff);
    whole.reset();
    EXPECT_EQ(whole.getPos(), block + 2);
    EXPECT_TRUE(f->unchanged());
}

TEST(BlockStream, OffsetsBeyondTwoGibibytesAreReadAsTheyAre)
{
    TempFolder tmp;
    const fs::path file = tmp.path / "sparse.bin";
    const long long at = (5LL << 29) + 12345; // 2.5 GiB and a bit
    const std::string marker = "beyond 2 GiB";
    if (!make_sparse(file, 3LL << 30, at, marker))
        GTEST_SKIP() << "no sparse files in " << tmp.path;
    auto f = pdfr::DocumentFile::open(file.string());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), 3LL << 30);
    pdfr::BlockStream whole(f, 0, f->size(), Object(objNull));
    std::unique_ptr<Stream> s(whole.makeSubStream(at - 2, true, marker.size() + 4, Object(objNull)));
    s->reset();
    EXPECT_EQ(read_mixed(s.get()), std::string(2, '\0') + marker + std::string(2, '\0'));
    EXPECT_EQ(s->getPos(), at + static_cast<Goffset>(marker.size()) + 2);
    whole.setPos(static_cast<Goffset>((3LL << 30) - at), -1);
    EXPECT_EQ(whole.getPos(), at);
    EXPECT_EQ(whole.getChar(), 'b');
    EXPECT_TRUE(f->unchanged());
}

TEST(BlockStream, AFileCutShortEndsTheReadAndIsNoLongerUnchanged)
{
    TempFolder tmp;
    const fs::path file = tmp.path / "cut.bin";
    const std::string bytes(pdfr::DocumentFile::kMaxRead * 3, 'x');
    write_bytes(file, bytes);
    auto f = pdfr::DocumentFile::open(file.string());
    ASSERT_TRUE(f);
    pdfr::BlockStream whole(f, 0, f->size(), Object(objNull));
    EXPECT_EQ(whole.getChar(), 'x');
    fs::resize_file(file, pdfr::DocumentFile::kMaxRead + 10);
    // What was read before the cut is kept; what is left of the file can still be read, and the
    // stream ends where the file now ends.
    std::unique_ptr<Stream> s(whole.makeSubStream(0, false, 0, Object(objNull)));
    s->reset();
    EXPECT_EQ(read_mixed(s.get()).size(), pdfr::DocumentFile::kMaxRead + 10);
    EXPECT_FALSE(f->unchanged());
}

// A page that draws a picture of more than 2 GiB, displayed for its text: the document and its
// page are read, the picture's bytes are not (nor is the file read whole).
TEST(BlockStream, APageIsReadWithoutThePictureItDoesNotDraw)
{
    TempFolder tmp;
    const fs::path file = tmp.path / "huge.pdf";
    if (!testsupport::write_sparse_pdf(file, (2LL << 30) + 4096, "Only the text"))
        GTEST_SKIP() << "no sparse files in " << tmp.path;
    pdfr::GlobalParams params;
    pdfr::PDFDoc doc(file.string());
    ASSERT_TRUE(doc.isOk());
    ASSERT_EQ(doc.getNumPages(), 1);
    pdfr::quarter_turn_counter counter;
    doc.displayPage(&counter, 1, 72, 0, false);
    EXPECT_EQ(characters(counter), static_cast<std::int64_t>(std::string("Onlythetext").size()));
    EXPECT_GT(doc.bytesRead(), 0);
    EXPECT_LE(doc.bytesRead(), 4 * static_cast<std::int64_t>(pdfr::DocumentFile::kMaxRead));
}

class DocumentFileChanges : public ::testing::Test
{
protected:
    void SetUp() override
    {
        params = std::make_unique<pdfr::GlobalParams>();
        source = tmp.path / "doc.pdf";
        fs::copy_file(std::string(MW_FIXTURE_DIR) + "/text-400-pages.pdf", source);
    }
    std::unique_ptr<pdfr::GlobalParams> params;
    TempFolder tmp;
    fs::path source;
};

// What happens to the file after the first page has been displayed.
struct change_case
{
    const char* what;
    std::function<void(const fs::path&)> change;
    bool readsToTheEnd; // the file as it was opened stays readable
};

TEST_F(DocumentFileChanges, AChangedFileFailsAsUnreadableAndAReplacedOneIsReadAsItWas)
{
    const change_case cases[] = {
        {"cut to half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); },
         false},
        {"cut to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }, false},
        {"rewritten in place",
         [](const fs::path& p) {
             std::fstream io(p, std::ios::binary | std::ios::in | std::ios::out);
             io.seekp(static_cast<std::streamoff>(fs::file_size(p) / 2));
             io << "garbage garbage garbage";
         },
         false},
        {"removed", [](const fs::path& p) { fs::remove(p); }, true},
        {"replaced by another file under its name",
         [](const fs::path& p) {
             write_bytes(p.string() + ".new", "%PDF-1.4\nnot this one\n");
             fs::rename(p.string() + ".new", p);
         },
         true},
    };
    pdfr::quarter_turn_counter reference;
    {
        pdfr::PDFDoc doc(source.string());
        ASSERT_TRUE(doc.isOk());
        for (int page = 1; page <= doc.getNumPages(); ++page)
            doc.displayPage(&reference, page, 72, 0, false);
    }
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(source);
        fs::copy_file(std::string(MW_FIXTURE_DIR) + "/text-400-pages.pdf", source);
        pdfr::PDFDoc doc(source.string());
        ASSERT_TRUE(doc.isOk());
        ASSERT_EQ(doc.getNumPages(), 400);
        pdfr::quarter_turn_counter counter;
        doc.displayPage(&counter, 1, 72, 0, false);
        c.change(source);
        int failedAt = 0;
        for (int page = 2; page <= doc.getNumPages() && failedAt == 0; ++page) {
            try {
                doc.displayPage(&counter, page, 72, 0, false);
            } catch (const tk_exception& e) {
                failedAt = page;
                EXPECT_EQ(e.level(), 1);
                EXPECT_STREQ(e.what(), pdfr::pdf_error_messages::cannot_read);
            }
        }
        if (c.readsToTheEnd) {
            EXPECT_EQ(failedAt, 0);
            EXPECT_TRUE(doc.fileUnchanged());
            EXPECT_EQ(characters(counter), characters(reference));
        } else {
            // The first page read after the change fails, and so does every later one.
            EXPECT_EQ(failedAt, 2);
            EXPECT_FALSE(doc.fileUnchanged());
            EXPECT_THROW(doc.displayPage(&counter, 400, 72, 0, false), tk_exception);
        }
    }
}

} // namespace
