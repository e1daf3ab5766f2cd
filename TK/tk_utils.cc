/*
 * Implements the path and file probes with POSIX calls. The program's path comes from
 * /proc/self/exe. Folder probes change into the folder under a tk_dir_keeper and change back, and
 * file probes open and stat the file. The destination checks combine these probes and throw
 * tk_exception at level 1 with the fixed messages below.
 */
#include "TK/tk_utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TK/tk_except.h"
#include "TK/tk_log.h"
#include "platform/clipboard.h"

#define TK_UTILS_TAG "..\\TK/tk_utils.cc"

namespace {

const char kDestIsFolder[] = "Destination name should specify a file, not folder.";
const char kDestReadOnly[] = "Destination name specifies an existing read-only file.";
const char kDestNoPath[] = "Destination path does not exist.\nPlease verify the correct path was given.";
const char kDestIsSource[] = "Source and destination name the same file.\n"
                             "Please give another destination name.";

// The version record a library's DllGetVersion fills: size, major, minor, build, platform.
struct dll_version_info
{
    unsigned int size;
    unsigned int major;
    unsigned int minor;
    unsigned int build;
    unsigned int platform;
};
using dll_get_version_fn = long (*)(dll_version_info*);

// Fills out with the current folder, doubling the buffer on ERANGE: 4096, 8192 and on up to 2 MiB.
// Past that size, or on any other error, it returns false and leaves out untouched.
bool current_folder(std::string& out)
{
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return false;
        buf.resize(buf.size() * 2);
    }
    out = buf.data();
    return true;
}

} // namespace

std::string tk_get_module_path()
{
    std::vector<char> buf(4096);
    // readlink adds no terminating NUL, so the string is built from the n bytes. A result that
    // fills the whole buffer may be cut short, and it fails the assertion.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    TK_ASSERT_AT(n > 0 && static_cast<size_t>(n) < buf.size(), TK_UTILS_TAG, 73);
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string tk_get_module_dir()
{
    return tk_fname(tk_get_module_path()).get_folder();
}

unsigned long get_dll_version(const char* library)
{
    void* handle = library != nullptr ? ::dlopen(library, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        tk_log(1, "get_dll_version failed to load DLL");
        return 0;
    }
    unsigned long version = 0;
    auto fn = reinterpret_cast<dll_get_version_fn>(::dlsym(handle, "DllGetVersion"));
    if (fn == nullptr) {
        tk_log(1, "get_dll_version failed to obtain DllGetVersion");
    } else {
        dll_version_info info{};
        info.size = sizeof info;
        // Zero is the success result. Each part keeps its low 16 bits, so major 5 and minor 82
        // give 0x00050052.
        if (fn(&info) == 0)
            version = ((info.major & 0xffffUL) << 16) | (info.minor & 0xffffUL);
    }
    ::dlclose(handle);
    return version;
}

bool tk_is_file_exist(const std::string& path, int mode)
{
    tk_log(1, "tk_is_file_exist(%s)", path.c_str());
    const bool write = mode == tk_probe_read_write;
    // O_NONBLOCK: a probe never waits for the other end of a pipe.
    int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    bool ok = fd >= 0;
    if (ok) {
        struct stat st;
        // Opening a folder read-only succeeds, so the fstat test is what rejects it.
        ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
        // Root opens any file for writing: a file without a single write bit is read-only.
        if (ok && write && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            ok = false;
        ::close(fd);
    }
    if (!ok)
        tk_log(1, "File not exists!");
    return ok;
}

tk_dir_keeper::tk_dir_keeper(const std::string& folder)
{
    // When the current folder cannot be read, changed stays false and no change is made, so the
    // destructor has nothing to restore.
    if (!current_folder(saved))
        return;
    const std::string target = folder.empty() ? tk_get_module_dir() : folder;
    changed = ::chdir(target.c_str()) == 0;
}

tk_dir_keeper::~tk_dir_keeper()
{
    if (changed && ::chdir(saved.c_str()) != 0)
        tk_log(1, "tk_dir_keeper: cannot return to %s", saved.c_str());
}

bool tk_is_path_exist(const std::string& path)
{
    tk_log(1, "tk_is_path_exist(%s)", path.c_str());
    // chdir succeeds only for a folder the process may search, so a plain file or a missing path
    // gives false.
    tk_dir_keeper keeper(path);
    return keeper.changed;
}

void tk_copy_to_clipboard(const std::string& text)
{
    const bool ok = platform::set_clipboard_text(text);
    tk_log(1, "GetLastError() returns %08X", ok ? 0u : static_cast<unsigned>(errno));
}

std::string make_dest_file_name(const std::string& base_path,
                                const std::string& name,
                                const std::string& extension,
                                bool keep)
{
    if (keep)
        return name;
    tk_fname base(base_path);
    // A base_path without a drive part (by tk_fname::has_drive) is replaced by the program's own
    // path, so the name lands in the program's folder.
    tk_fname result(base.has_drive() ? base : tk_fname(tk_get_module_path()));
    result.fname = name;
    result.set_ext(extension);
    return result.get_path();
}

void check_dest_file_name(const std::string& path)
{
    // The folder test comes first because both file probes reject a folder. A file that opens for
    // reading but not for writing counts as read-only. A new file fails both probes and goes on to
    // the folder test.
    if (tk_is_path_exist(path))
        throw tk_exception(kDestIsFolder, 1);
    if (tk_is_file_exist(path, tk_probe_read) && !tk_is_file_exist(path, tk_probe_read_write))
        throw tk_exception(kDestReadOnly, 1);
    if (!tk_is_path_exist(tk_fname(path).get_folder()))
        throw tk_exception(kDestNoPath, 1);
}

bool tk_same_file(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    // stat follows symbolic links, so a link and its target match. A destination that does not
    // exist yet gives false and passes.
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void check_dest_not_source(const std::string& src, const std::string& dest)
{
    if (tk_same_file(src, dest))
        throw tk_exception(kDestIsSource, 1);
}

void tk_exit_process(int status)
{
    // The C++ streams are flushed before all C streams. _Exit runs no atexit handler and no static
    // destructor, so output still buffered may be lost unless it is flushed here.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}
