// DocumentFile: the document's file, read through its descriptor in pieces.
//
// The parser asks for the file a few bytes at a time, all over it (the cross-reference table at
// the end, each object where the table says, then the streams a page uses). A read per request
// was the old cost, and a mapping of the whole file ends the process when the file is cut short
// while it is converted (a page of the mapping that no longer exists raises SIGBUS). So the file
// is read with pread in pieces: a stream that starts reading somewhere reads `kMinRead` bytes
// there, and each time it reads on past the end of its piece the next piece is twice as long, up
// to `kMaxRead`; the last `kKeptPieces` pieces are kept for every stream over the file
// (BlockStream, a Poppler base stream, and the sub-streams Poppler makes of it). Bytes nobody
// asks for (the pictures of a text conversion) are never read, nor copied.
//
// The file is read as it is at each read. A read that fails (a disk that went away) or comes up
// short of the size the file had when it was opened (a file cut short) ends that stream there,
// as if the file ended, and is remembered: `unchanged()` is false from then on, and so it is once
// the file's size or modification time differs from those it was opened with (a file rewritten
// or cut, even in a part not read yet). The document checks it after opening and after every
// page, so that a conversion either converts the file as it was when opened or fails with the
// cannot-read message; nothing the file does raises a signal.
//
// Positions are 64-bit throughout: files of any size Poppler handles are read.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include <Object.h>
#include <Stream.h>

namespace pdfr {

class DocumentFile
{
public:
    // Pieces start on multiples of kMinRead and hold kMinRead to kMaxRead bytes.
    static constexpr std::size_t kMinRead = 4 * 1024;
    static constexpr std::size_t kMaxRead = 64 * 1024;
    static constexpr std::size_t kKeptPieces = 32;

    // Opens a regular file for reading; null when it cannot be opened or is not a regular file.
    static std::shared_ptr<DocumentFile> open(const std::string& name);
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // The size the file had when it was opened; reads never go beyond it.
    Goffset size() const { return openedSize; }

    // Bytes of the file from `offset` on, `size` of them.
    struct Piece
    {
        Goffset offset = 0;
        std::size_t size = 0;
        std::unique_ptr<char[]> bytes;
    };
    // A piece holding the byte at `pos` (0 <= pos < size()): a kept one, or one read now from
    // pos rounded down to a multiple of kMinRead, `want` bytes long (kMinRead to kMaxRead) or up
    // to the opened size. A piece read now holds what could be read: fewer bytes (even none)
    // when a read failed or the file ended early, which marks the file as changed.
    std::shared_ptr<const Piece> piece(Goffset pos, std::size_t want);

    // No read failed or came up short, and the file still has the size and modification time it
    // was opened with.
    bool unchanged();

    // Bytes read from the file so far, for the engine's own checks.
    std::int64_t bytesRead() const { return readBytes; }

private:
    DocumentFile() = default;

    int fd = -1;
    Goffset openedSize = 0;
    struct timespec openedTime = {};
    bool failed = false;
    std::int64_t readBytes = 0;

    struct Slot
    {
        std::shared_ptr<const Piece> data;
        std::uint64_t used = 0;
    };
    std::array<Slot, kKeptPieces> slots;
    std::uint64_t clock = 0;
};

// A Poppler base stream over a DocumentFile: the bytes from `start`, `length` of them (to the
// end of the file for a stream that is not limited), with the semantics of Poppler's memory
// stream (positions are file offsets; setPos from the end counts back from start + length).
class BlockStream : public BaseStream
{
public:
    BlockStream(std::shared_ptr<DocumentFile> file, Goffset start, Goffset length, Object&& dict);
    ~BlockStream() override;

    BaseStream* copy() override;
    Stream* makeSubStream(Goffset start, bool limited, Goffset length, Object&& dict) override;
    StreamKind getKind() const override { return strWeird; }
    void reset() override { seek(start); }
    void close() override {}
    int getChar() override
    {
        return (bufPtr < bufEnd || fill()) ? (*bufPtr++ & 0xff) : EOF;
    }
    int lookChar() override { return (bufPtr < bufEnd || fill()) ? (*bufPtr & 0xff) : EOF; }
    Goffset getPos() override { return bufPos + (bufPtr - bufBegin); }
    void setPos(Goffset pos, int dir = 0) override;
    Goffset getStart() override { return start; }
    void moveStart(Goffset delta) override;
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }

private:
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override;

    // The end of the stream's bytes (never beyond the file's opened size).
    Goffset end() const;
    // Continues reading at file offset pos.
    void seek(Goffset pos);
    // Makes the bytes at the current position available; false at the end of the stream (or of
    // what could be read).
    bool fill();

    std::shared_ptr<DocumentFile> file;
    Goffset start;
    std::shared_ptr<const DocumentFile::Piece> piece;
    // The bytes available from the current piece: bufBegin is at file offset bufPos.
    const char* bufBegin = nullptr;
    const char* bufPtr = nullptr;
    const char* bufEnd = nullptr;
    Goffset bufPos = 0;
    // How much the next read asks for: doubled whenever the stream reads on where its last
    // piece ended.
    std::size_t readAhead = DocumentFile::kMinRead;
    Goffset pieceEnd = -1;
};

} // namespace pdfr
