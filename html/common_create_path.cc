#include "html/common_create_path.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <vector>

#include "TK/tk_except.h"
#include "TK/tk_fname.h"
#include "TK/tk_log.h"
#include "TK/tk_utils.h"

namespace {

constexpr const char kCannotResolve[] = "The program cannot resolve the path specified";

void drop_trailing_separator(std::string& path)
{
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
}

} // namespace

void common_create_path(const std::string& path)
{
    tk_log(1, "common_create_path(%s)", path.c_str());
    // "." and ".." are resolved in the name before anything is looked at, so "u/./v/../w" is
    // "u/w" whether or not "u/v" exists, both here and where the converter enters the folder.
    std::string current = tk_fname(path).get_path();
    if (tk_is_path_exist(current))
        return;
    drop_trailing_separator(current);

    // Up to the first level that exists; the names of the missing ones, deepest first.
    std::vector<std::string> missing;
    for (;;) {
        if (current.empty())
            throw tk_exception(kCannotResolve, 1);
        const tk_fname level(current);
        tk_log(1, "Store level '%s'", level.fname.c_str());
        std::string parent = level.get_folder();
        tk_log(1, "Drivepath=%s", parent.c_str());
        if (tk_is_path_exist(parent))
            break;
        // A level without a name is the root: nothing above it can be made. (A level whose name
        // is all extension, ".cache", is a name like any other.)
        if (level.fname.empty() && level.ext.empty())
            throw tk_exception(kCannotResolve, 1);
        missing.push_back(level.fname + level.ext);
        drop_trailing_separator(parent);
        current = parent;
    }

    // Down again from the highest missing level.
    std::string make = current;
    for (;;) {
        tk_log(1, "tmp_path=%s", make.c_str());
        if (::mkdir(make.c_str(), 0777) != 0)
            throw tk_exception_ex();
        if (missing.empty())
            return;
        make += "/" + missing.back();
        missing.pop_back();
    }
}
