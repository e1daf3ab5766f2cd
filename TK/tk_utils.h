// Small path and file services: the program's own path, file and folder probes, the current-folder
// keeper, a library version query, the clipboard, and the two destination helpers that the
// wizard pages and the agents use before a conversion.
#pragma once

#include <string>

#include "TK/tk_fname.h"

// Full path of the running program's file.
std::string tk_get_module_path();
// Its folder, with the trailing "/".
std::string tk_get_module_dir();

// The major version in the upper 16 bits and the minor one in the lower 16 bits, as reported by
// the library's exported "DllGetVersion"; 0 when the library cannot be loaded, has no such
// export, or the call reports failure.
unsigned long get_dll_version(const char* library);

// The read probe (any mode other than 1) or the read-write probe (mode 1): whether the existing
// file opens that way. A folder is never a file. The read-write probe also fails for a file
// without any write bit, so that a read-only file is reported as such when running as root.
constexpr int tk_probe_read = 0x4000;
constexpr int tk_probe_read_write = 1;
bool tk_is_file_exist(const std::string& path, int mode);
// Whether the folder exists and can be made current (the current folder is restored). An empty
// path tests the program's folder.
bool tk_is_path_exist(const std::string& path);

// Changes the current folder for its scope (to the program's folder when the given one is empty)
// and changes back in its destructor when the change succeeded.
class tk_dir_keeper
{
public:
    explicit tk_dir_keeper(const std::string& folder);
    ~tk_dir_keeper();
    tk_dir_keeper(const tk_dir_keeper&) = delete;
    tk_dir_keeper& operator=(const tk_dir_keeper&) = delete;

    bool changed = false;
    std::string saved;
};

// Puts the text on the clipboard through the writer a GUI program installs
// (platform/clipboard.h); without one nothing happens. Reports nothing.
void tk_copy_to_clipboard(const std::string& text);

// With keep set: name unchanged. Otherwise the folder of base_path (made absolute) with the
// given name and extension (tk_fname::set_ext rule).
std::string make_dest_file_name(const std::string& base_path,
                                const std::string& name,
                                const std::string& extension,
                                bool keep);

// Throws tk_exception (level 1) with the first failing rule: the path is an existing folder;
// an existing read-only file; a folder part that does not exist. A new file in an existing
// folder and an existing writable file pass.
void check_dest_file_name(const std::string& path);

// Whether the two names denote one existing file (same device and inode).
bool tk_same_file(const std::string& a, const std::string& b);
// Throws tk_exception (level 1) when the destination names the source file: writing it would
// destroy the source before it is read.
void check_dest_not_source(const std::string& src, const std::string& dest);

// Ends the process "with -1" (or another status): flushes standard output and standard error,
// then leaves without running any destructor (a converter must not save its settings after a
// fatal error). -1 is the exit status 255.
[[noreturn]] void tk_exit_process(int status);
