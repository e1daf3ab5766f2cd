// A document of more than 2 GiB in a few kB of disk: its first object is a picture whose data is
// a hole of a sparse file, and its one page, written after it, draws the picture and a line of
// text.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Writes the document; false when it cannot be written or the file system gives the hole real
// blocks (no sparse files there).
inline bool write_sparse_pdf(const std::filesystem::path& path,
                             long long holeSize,
                             const std::string& text)
{
    const std::string head = "%PDF-1.4\n1 0 obj\n<< /Type /XObject /Subtype /Image /Width 1 "
                             "/Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
                             std::to_string(holeSize) + " >>\nstream\n";
    std::string tail = "\nendstream\nendobj\n";
    std::vector<long long> offsets(7, 0);
    const long long tailAt = static_cast<long long>(head.size()) + holeSize;
    auto object = [&](int num, const std::string& body) {
        offsets[num] = tailAt + static_cast<long long>(tail.size());
        tail += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    const std::string content =
        "q 100 0 0 100 72 500 cm /Im Do Q BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
    object(2, "<< /Type /Catalog /Pages 3 0 R >>");
    object(3, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    object(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
              "/Resources << /Font << /F1 6 0 R >> /XObject << /Im 1 0 R >> >> >>");
    object(5, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                  "\nendstream");
    object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const long long xrefAt = tailAt + static_cast<long long>(tail.size());
    tail += "xref\n0 7\n0000000000 65535 f \n";
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", 9LL); // object 1 after the header
    tail += entry;
    for (int num = 2; num <= 6; ++num) {
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offsets[num]);
        tail += entry;
    }
    tail += "trailer\n<< /Size 7 /Root 2 0 R >>\nstartxref\n" + std::to_string(xrefAt) +
            "\n%%EOF\n";

    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok =
        ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
        ::pwrite(fd, tail.data(), tail.size(), tailAt) == static_cast<ssize_t>(tail.size()) &&
        ::fstat(fd, &st) == 0 && st.st_blocks * 512LL <= (64LL << 20);
    ::close(fd);
    return ok;
}

} // namespace testsupport
