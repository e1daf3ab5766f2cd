/*
 * Reads the document's file with pread into pieces kept in a small table of slots, and serves them
 * to BlockStream, a Poppler base stream that walks a window of the file through those pieces. A
 * stream asks the file for the piece holding its position: a kept piece that covers it is shared,
 * otherwise the least recently used slot receives a fresh read. A failed or short read, or a later
 * change of size or modification time, sets the file's failure flag, which unchanged() reports
 * from then on.
 */
#include "PDFR/DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pdfr {

std::shared_ptr<DocumentFile> DocumentFile::open(const std::string& name)
{
    // O_CLOEXEC keeps the descriptor out of any program executed later; the file stays open until
    // the last holder of the shared pointer lets go.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Only a regular file is accepted: its size from fstat bounds every read, and is kept with the
    // modification time for unchanged().
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::shared_ptr<DocumentFile> f(new DocumentFile);
    f->fd = fd;
    f->openedSize = static_cast<Goffset>(st.st_size);
    f->openedTime = st.st_mtim;
    return f;
}

DocumentFile::~DocumentFile()
{
    if (fd >= 0)
        ::close(fd);
}

std::shared_ptr<const DocumentFile::Piece> DocumentFile::piece(Goffset pos, std::size_t want)
{
    // Every call advances the clock, so the slot just found or filled has the highest stamp and
    // the smallest stamp marks the least recently used slot; slots never filled have stamp 0 and
    // are taken first.
    ++clock;
    Slot* oldest = &slots[0];
    for (Slot& s : slots) {
        if (s.data && s.data->offset <= pos &&
            pos < s.data->offset + static_cast<Goffset>(s.data->size)) {
            s.used = clock;
            return s.data;
        }
        if (s.used < oldest->used)
            oldest = &s;
    }

    // Pieces start on a multiple of kMinRead: for pos 10000 the offset is 8192, so requests near
    // each other land in the same piece.
    const Goffset offset = pos - pos % static_cast<Goffset>(kMinRead);
    want = std::clamp(want, kMinRead, kMaxRead);
    // The size stops at the opened size: with openedSize 10000 and offset 8192, a want of 65536
    // reads 1808 bytes; an offset at or past the end reads nothing.
    const std::size_t size =
        offset >= openedSize ? 0
                             : static_cast<std::size_t>(std::min<Goffset>(openedSize - offset,
                                                                          static_cast<Goffset>(want)));
    auto p = std::make_shared<Piece>();
    p->offset = offset;
    // At least one byte is allocated, so an empty piece still has an array.
    p->bytes.reset(new char[std::max<std::size_t>(size, 1)]);
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped and
    // retries after a signal, ending only on the full size, an error or the end of the file.
    while (p->size < size) {
        const ssize_t n = ::pread(fd, p->bytes.get() + p->size, size - p->size,
                                  static_cast<off_t>(offset + static_cast<Goffset>(p->size)));
        if (n > 0) {
            p->size += static_cast<std::size_t>(n);
            readBytes += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // An error (the disk went away) or the end of a file that was cut short.
            failed = true;
            break;
        }
    }
    // The new piece replaces the least recently used slot; a stream still holding the old piece
    // keeps it alive through its own pointer.
    oldest->data = p;
    oldest->used = clock;
    return p;
}

bool DocumentFile::unchanged()
{
    // Once set, the failure is never cleared.
    if (failed)
        return false;
    struct stat st;
    // Both seconds and nanoseconds of the modification time are compared, so a rewrite that keeps
    // the size is still seen.
    if (::fstat(fd, &st) != 0 || static_cast<Goffset>(st.st_size) != openedSize ||
        st.st_mtim.tv_sec != openedTime.tv_sec || st.st_mtim.tv_nsec != openedTime.tv_nsec)
        failed = true;
    return !failed;
}

BlockStream::BlockStream(std::shared_ptr<DocumentFile> fileA,
                         Goffset startA,
                         Goffset lengthA,
                         Object&& dictA)
    : BaseStream(std::move(dictA), std::max<Goffset>(lengthA, 0)),
      file(std::move(fileA)),
      start(startA)
{
    seek(start);
}

BlockStream::~BlockStream() = default;

BaseStream* BlockStream::copy()
{
    // The copy shares the file and its kept pieces but reads from its own start with its own
    // buffer.
    return new BlockStream(file, start, length, dict.copy());
}

Stream* BlockStream::makeSubStream(Goffset startA, bool limited, Goffset lengthA, Object&& dictA)
{
    // As Poppler's memory stream: a stream that is not limited, or one that would pass the end
    // of this one, runs to this one's end. Offsets and lengths come from the document: nothing
    // here may overflow or reach before the file's start.
    startA = std::max<Goffset>(startA, 0);
    // Example: this stream at start 100 with length 900 ends at 1000, so a sub-stream at 400 gets
    // 600 bytes, or lengthA when limited and smaller.
    Goffset newLength = std::max<Goffset>(start + length - startA, 0);
    if (limited && lengthA >= 0 && lengthA < newLength)
        newLength = lengthA;
    return new BlockStream(file, startA, newLength, std::move(dictA));
}

Goffset BlockStream::end() const
{
    // A length reaching past the opened size is cut there, so reads never ask beyond it.
    return std::min(start + length, file->size());
}

void BlockStream::seek(Goffset pos)
{
    // Dropping the piece and emptying the buffer makes the next read call fill() at pos, while
    // bufPos keeps getPos() right meanwhile.
    piece.reset();
    bufBegin = bufPtr = bufEnd = nullptr;
    bufPos = pos;
}

void BlockStream::setPos(Goffset pos, int dir)
{
    // From the end, pos counts back from start + length: with start 100 and length 900, setPos(50,
    // -1) goes to 950.
    seek(dir >= 0 ? std::clamp(pos, start, start + length)
                  : start + length - std::clamp<Goffset>(pos, 0, length));
}

void BlockStream::moveStart(Goffset delta)
{
    // The clamp keeps both the new start and the new length at 0 or above.
    delta = std::clamp<Goffset>(delta, -start, length);
    start += delta;
    length -= delta;
    seek(start);
}

bool BlockStream::fill()
{
    const Goffset pos = getPos();
    const Goffset stop = end();
    if (pos < 0 || pos >= stop)
        return false;
    // Reading on where the last piece ended: the stream is read through, so ask for more.
    if (pos == pieceEnd)
        readAhead = std::min(readAhead * 2, DocumentFile::kMaxRead);
    // A read that follows on exactly where the last piece ended has doubled readAhead: 4096, 8192,
    // up to 65536.
    piece = file->piece(pos, readAhead);
    // The bytes handed out stop at the stream's end even when the piece runs on.
    const Goffset have = std::min(piece->offset + static_cast<Goffset>(piece->size), stop);
    // A piece ending at or before pos leaves the buffer empty, so a later call tries the read
    // again.
    if (have <= pos) {
        // What could not be read ends the stream (the file remembers the failure).
        seek(pos);
        return false;
    }
    // pieceEnd records where the whole piece ends, for the readAhead doubling at the next fill.
    pieceEnd = piece->offset + static_cast<Goffset>(piece->size);
    bufBegin = piece->bytes.get() + (pos - piece->offset);
    bufPtr = bufBegin;
    bufEnd = bufBegin + (have - pos);
    bufPos = pos;
    return true;
}

int BlockStream::getChars(int nChars, unsigned char* buffer)
{
    int n = 0;
    while (n < nChars) {
        if (bufPtr >= bufEnd && !fill())
            break;
        // Each round copies what is left of the buffer, at most what the caller still wants; a
        // buffer never exceeds kMaxRead bytes, so the count fits an int.
        const int m = static_cast<int>(std::min<Goffset>(bufEnd - bufPtr, nChars - n));
        std::memcpy(buffer + n, bufPtr, static_cast<std::size_t>(m));
        bufPtr += m;
        n += m;
    }
    return n;
}

} // namespace pdfr
