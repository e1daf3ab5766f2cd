/*
 * Turns any path into an absolute one by joining it to the current folder and resolving it
 * lexically. It then splits the result into folder, name and extension. get_path and get_folder
 * rebuild the path from those parts, and set_ext replaces the extension. The drive part is always
 * cleared.
 */
#include "TK/tk_fname.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

#include "TK/tk_except.h"
#include "TK/tk_utils.h"

#define TK_FNAME_TAG "..\\TK/tk_fname.cc"

bool tk_make_absolute(const std::string& path, std::string& out)
{
    std::string full;
    if (!path.empty() && path[0] == '/') {
        full = path;
    } else {
        std::vector<char> buf(4096);
        // The buffer doubles on ERANGE, up to about 1 MiB; any other getcwd error gives false.
        while (::getcwd(buf.data(), buf.size()) == nullptr) {
            if (errno != ERANGE || buf.size() > (1u << 20))
                return false;
            buf.resize(buf.size() * 2);
        }
        full = std::string(buf.data()) + "/" + path;
    }
    // Resolve "." and ".." and repeated "/" lexically; ".." at the root stays at the root.
    std::vector<std::string> parts;
    size_t i = 0;
    // The <= bound also takes the element after the last "/": "/a/./b/../c" keeps "a" and "c" and
    // gives "/a/c".
    while (i <= full.size()) {
        size_t j = full.find('/', i);
        if (j == std::string::npos)
            j = full.size();
        const std::string e = full.substr(i, j - i);
        if (e == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!e.empty() && e != ".") {
            parts.push_back(e);
        }
        i = j + 1;
    }
    // A trailing "/", "/." or "/.." names a folder: keep the trailing "/".
    const bool folder = full.back() == '/' || full.ends_with("/.") || full.ends_with("/..");
    std::string result(1, '/');
    for (size_t k = 0; k < parts.size(); ++k) {
        result += parts[k];
        if (k + 1 < parts.size() || folder)
            result += '/';
    }
    out = std::move(result);
    return true;
}

tk_fname::tk_fname(const std::string& path)
{
    split(path);
}

tk_fname::tk_fname(const char* path)
{
    TK_ASSERT_AT(path != nullptr, TK_FNAME_TAG, 28);
    split(path);
}

void tk_fname::split(const std::string& path)
{
    std::string full;
    if (path.empty()) {
        // An empty path keeps the program's folder, and fname is emptied below.
        full = tk_get_module_path();
    } else {
        // The call runs inside the assertion, so a current folder that cannot be read becomes an
        // internal error.
        TK_ASSERT_AT(tk_make_absolute(path, full), TK_FNAME_TAG, 36);
    }
    const size_t slash = full.rfind('/');
    dir = full.substr(0, slash + 1);
    const std::string last = full.substr(slash + 1);
    // The last dot wins: "archive.tar.gz" gives fname "archive.tar" and ext ".gz"; a folder path
    // ending in "/" gives both parts empty.
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos) {
        fname = last;
        ext.clear();
    } else {
        fname = last.substr(0, dot);
        ext = last.substr(dot);
    }
    drive.clear();
    if (path.empty())
        fname.clear();
}

std::string tk_fname::get_path() const
{
    return drive + dir + fname + ext;
}

std::string tk_fname::get_folder() const
{
    return drive + dir;
}

void tk_fname::set_ext(const std::string& extension)
{
    // "doc" gives ".doc"; a value that already starts with "." is kept as given.
    if (extension.empty() || extension[0] == '.')
        ext = extension;
    else
        ext = "." + extension;
}
