// A path split into its parts. Paths are POSIX paths: every path is first made absolute
// (lexically, against the current folder; the file need not exist), and every absolute path
// counts as having a drive, so `drive` is always empty and has_drive() is true.
//
//     "/home/ann/report.pdf"  dir "/home/ann/"  fname "report"  ext ".pdf"
//     "/home/ann/.bashrc"     dir "/home/ann/"  fname ""        ext ".bashrc"
//
// The extension is the text from the last "." of the last path element; the folder keeps its
// trailing "/". An empty path stands for the program's own file, with fname empty.
#pragma once

#include <string>

class tk_fname
{
public:
    explicit tk_fname(const std::string& path);
    // A null text is an internal error.
    explicit tk_fname(const char* path);

    // drive + dir + fname + ext
    std::string get_path() const;
    // drive + dir
    std::string get_folder() const;
    // "doc" and ".doc" both give ".doc"; an empty extension clears the part.
    void set_ext(const std::string& extension);
    // Absolute paths have their drive on this platform.
    bool has_drive() const { return !dir.empty() && dir[0] == '/'; }

    std::string ext;   // with its leading "."; empty when none
    std::string drive; // always empty here
    std::string fname; // name without extension
    std::string dir;   // folder with leading and trailing "/"

private:
    void split(const std::string& path);
};

// The absolute form of a path: joined to the current folder when relative, "." and ".." and
// repeated "/" resolved lexically. False when the current folder cannot be read.
bool tk_make_absolute(const std::string& path, std::string& out);
