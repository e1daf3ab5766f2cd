// tk_file over stdio. Offsets are 32-bit; every sum of offset and length is taken in 64 bits so
// that a read near 4 GB cannot wrap around into range.
#include "TK/tk_file.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>

#include "TK/tk_except.h"
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"

#define TK_FILE_TAG "..\\TK/tk_file.cc"

namespace {

const char kBadPath[] = "Bad path or busy with another process";
const char kOpenError[] = "Error opening file";
const char kReadError[] = "Error reading from file";
const char kWriteError[] = "Cannot write into file";

// Every file failure is level 1, so it reaches the user as an ordinary error, not an internal one.
[[noreturn]] void fail(const char* message)
{
    throw tk_exception(message, 1);
}

} // namespace

tk_file::tk_file(const std::string& file_name, unsigned char file_mode)
    : mode(file_mode), name(file_name)
{
    tk_log(1, "tk_file::tk_file(%s)", name.c_str());
    // An empty name is an internal error (level 2), not a user-facing file error.
    TK_ASSERT_AT(!name.empty(), TK_FILE_TAG, 20);
    // The name is made absolute before the probe, so the probe, fopen and get_name all use the
    // same path.
    name = tk_fname(name).get_path();
    tk_log(1, "Canonized file name: %s", name.c_str());
    // Only read mode is probed here; in update mode a missing file fails later at fopen with
    // "r+b".
    if (!(mode & tk_file_write) && !tk_is_file_exist(name, tk_probe_read))
        fail(kBadPath);
}

tk_file::~tk_file()
{
    tk_log(1, "tk_file::~tk_file");
    // The base closes the stream the derived class opened; if fopen failed, the stream is null and
    // nothing is closed.
    if (stream)
        std::fclose(stream);
}

tk_stdio_file::tk_stdio_file(const std::string& file_name, unsigned char file_mode)
    : tk_file(file_name, file_mode)
{
    // Both bits are needed to create: mode 0x03 gives "w+b" and empties the file, 0x01 gives
    // "r+b", and 0x00 or 0x02 reads.
    const char* how = (mode & tk_file_create) == tk_file_create ? "w+b"
                      : (mode & tk_file_write)                  ? "r+b"
                                                                : "rb";
    stream = std::fopen(name.c_str(), how);
    if (!stream)
        fail(kOpenError);
}

std::uint64_t tk_stdio_file::get_length()
{
    tk_log(1, "tk_stdio_file::get_length");
    // The current position is saved and restored, so measuring the length never moves the stream
    // for the caller.
    const off_t here = ftello(stream);
    if (here < 0 || fseeko(stream, 0, SEEK_END) != 0)
        fail(kReadError);
    const off_t end = ftello(stream);
    if (end < 0 || fseeko(stream, here, SEEK_SET) != 0)
        fail(kReadError);
    tk_log(1, "Got file size: %lld", static_cast<long long>(end));
    return std::uint64_t(end);
}

void tk_stdio_file::get_at(std::uint32_t offset, void* buffer, std::uint32_t length)
{
    tk_log(1, "tk_stdio_file::get_at(%u,%u)", offset, length);
    // A zero-length read returns before the range check, even at an offset past the end.
    if (length == 0)
        return;
    const std::uint64_t size = get_length();
    // In 64 bits, offset 0xFFFFFFF0 with length 0x20 sums to 0x100000010 and fails; in 32 bits it
    // would wrap to 0x10. With a 10-byte file, offset 8 and length 4 give 12 > 10, which also
    // fails.
    if (size < std::uint64_t(offset) + length) {
        tk_log(1, "Reading out of range: offset=%u, length=%u, file size=%llu", offset, length,
               static_cast<unsigned long long>(size));
        fail(kReadError);
    }
    if (fseeko(stream, off_t(offset), SEEK_SET) != 0)
        fail(kReadError);
    // One item of length bytes, so a short read returns 0 and fails.
    if (std::fread(buffer, length, 1, stream) != 1)
        fail(kReadError);
}

std::uint8_t tk_stdio_file::get_byte(std::uint32_t offset)
{
    std::uint8_t b = 0;
    get_at(offset, &b, 1);
    return b;
}

std::uint16_t tk_stdio_file::get_word(std::uint32_t offset)
{
    std::uint8_t b[2] = {};
    get_at(offset, b, 2);
    // Bytes 0x34, 0x12 give 0x1234.
    return std::uint16_t(b[0] | b[1] << 8);
}

std::uint32_t tk_stdio_file::get_dword(std::uint32_t offset)
{
    std::uint8_t b[4] = {};
    get_at(offset, b, 4);
    // Each byte is widened to 32 bits before shifting, because a promoted int shifted by 24 would
    // overflow for bytes of 0x80 and above.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void tk_stdio_file::put_at(std::uint32_t offset, const void* data, std::uint32_t length)
{
    tk_log(1, "tk_stdio_file::put_at(%u,%u)", offset, length);
    if (length == 0)
        return;
    const std::uint64_t size = get_length();
    // If offset equals size, the write simply appends without padding.
    if (offset > size) {
        tk_log(1, "padding with nulls...");
        if (fseeko(stream, 0, SEEK_END) != 0)
            fail(kReadError);
        static const char zeros[4096] = {};
        // With a size of 100 and an offset of 10000, 9900 zeros go out as 4096, 4096 and 1708
        // bytes.
        for (std::uint64_t left = offset - size; left > 0;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(left, sizeof zeros));
            if (std::fwrite(zeros, 1, n, stream) != n)
                fail(kWriteError);
            left -= n;
        }
    }
    // A failed seek is reported with the read message, even on the write path.
    if (fseeko(stream, off_t(offset), SEEK_SET) != 0)
        fail(kReadError);
    if (std::fwrite(data, length, 1, stream) != 1)
        fail(kWriteError);
    // A write the system refuses (a full disk) must fail here, not vanish at the close.
    if (std::fflush(stream) != 0)
        fail(kWriteError);
}
