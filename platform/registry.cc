/*
 * Keeps registry-style keys as text files under the user's configuration folder, one ".reg" file
 * per key, with each value on a line of the form name=data. reg_key::open maps a backslash key
 * path to its file, makes the missing folders and, when the file is absent, an empty file. Every
 * later call reads the file again and parses it whole; set and remove then write the whole file
 * anew through write, which fills a temporary file and renames it over the old one. A key holds
 * only its file path and its header; it caches no values.
 */
#include "platform/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Lower-case digits on output; hex_value reads digits of either case back.
const char kHexDigits[] = "0123456789abcdef";

bool is_absolute(const char* s)
{
    // A variable that is unset, empty or relative is not used as a root.
    return s != nullptr && s[0] == '/';
}

// Elements of a key path, split at backslashes; false when one cannot name a file or folder.
bool key_elements(const std::string& sub_key, std::vector<std::string>& out)
{
    out.clear();
    std::string part;
    // The loop runs to size inclusive so that the last part is pushed too. For example,
    // "Software\\Vendor\\App" gives {"Software","Vendor","App"}, and then {"Vendor","App"}.
    for (size_t i = 0; i <= sub_key.size(); ++i) {
        if (i == sub_key.size() || sub_key[i] == '\\') {
            out.push_back(part);
            part.clear();
        } else {
            part += sub_key[i];
        }
    }
    // Only a leading "Software" is dropped, and it must match in case exactly; so "Software" on
    // its own leaves nothing and fails.
    if (!out.empty() && out.front() == "Software")
        out.erase(out.begin());
    if (out.empty())
        return false;
    for (const std::string& e : out) {
        // An empty element (from "", a doubled backslash or a trailing one), "." or ".." would
        // make the path climb out of its folder or stay at it, so any of them rejects the whole
        // key.
        if (e.empty() || e == "." || e == ".." || e.find('/') != std::string::npos ||
            e.find('\0') != std::string::npos)
            return false;
    }
    return true;
}

std::string escape_text(const std::string& s)
{
    std::string out;
    // The inverse of parse_quoted. Bytes from 0x80 up pass through as they are, and other control
    // bytes become \x plus two digits, for example 0x01 becoming "\x01".
    for (unsigned char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\x";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool parse_quoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the line is an error.
        if (++pos >= s.size())
            return false;
        switch (s[pos]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // \x needs two more characters after the 'x'.
            if (pos + 2 >= s.size())
                return false;
            int hi = hex_value(s[pos + 1]), lo = hex_value(s[pos + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out += static_cast<char>(hi * 16 + lo);
            // pos now sits on the second digit, and the loop's ++pos steps past it.
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    // Running out of line before a closing quote fails.
    return false;
}

std::string hex_bytes(const std::string& data)
{
    std::string out;
    // For example, bytes 0x01 and 0xff become "01,ff", and empty data becomes "".
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        unsigned char c = static_cast<unsigned char>(data[i]);
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    }
    return out;
}

bool parse_hex_bytes(const std::string& s, std::string& out)
{
    out.clear();
    size_t i = 0;
    // Spaces and tabs may surround each pair. A trailing comma is accepted, since the loop ends
    // right after it, and an empty string gives empty data.
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i == s.size())
            break;
        if (i + 1 >= s.size())
            return false;
        int hi = hex_value(s[i]), lo = hex_value(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i < s.size()) {
            if (s[i] != ',')
                return false;
            ++i;
        }
    }
    return true;
}

std::string dword_bytes(unsigned long v)
{
    std::string d(4, '\0');
    // Stores the value little-endian: 0x12345678 gives the bytes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<char>((v >> (8 * i)) & 0xff);
    return d;
}

bool parse_line(const std::string& raw, reg_value& v)
{
    std::string line = raw;
    // Trailing CR, space and tab are cut so that CRLF files parse. Leading blanks are not cut, so
    // an indented line is rejected.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    size_t pos = 0;
    if (line.empty())
        return false;
    // "@" and a quoted empty name both mean the empty name, which format_value writes back as "@".
    if (line[0] == '@') {
        v.name.clear();
        pos = 1;
    } else if (!parse_quoted(line, pos, v.name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    const std::string rest = line.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        std::string text;
        // The closing quote must end the line. The stored string gets one NUL appended, which
        // format_value relies on to write it back as text.
        if (!parse_quoted(rest, p, text) || p != rest.size())
            return false;
        v.type = reg_sz;
        v.data = text + '\0';
        return true;
    }
    if (rest.rfind("dword:", 0) == 0) {
        const std::string digits = rest.substr(6);
        // One to eight digits, so the value never exceeds 0xffffffff.
        if (digits.empty() || digits.size() > 8)
            return false;
        unsigned long value = 0;
        for (char c : digits) {
            int h = hex_value(c);
            if (h < 0)
                return false;
            value = value * 16 + static_cast<unsigned long>(h);
        }
        v.type = reg_dword;
        v.data = dword_bytes(value);
        return true;
    }
    if (rest.rfind("hex", 0) == 0) {
        size_t p = 3;
        unsigned type = reg_binary;
        if (p < rest.size() && rest[p] == '(') {
            size_t close = rest.find(')', p);
            // The type number inside hex(...) takes one to eight hex digits; close - p > 9 means
            // more than eight. Without parentheses the type is reg_binary.
            if (close == std::string::npos || close == p + 1 || close - p > 9)
                return false;
            type = 0;
            for (size_t i = p + 1; i < close; ++i) {
                int h = hex_value(rest[i]);
                if (h < 0)
                    return false;
                type = type * 16 + static_cast<unsigned>(h);
            }
            p = close + 1;
        }
        if (p >= rest.size() || rest[p] != ':')
            return false;
        v.type = type;
        return parse_hex_bytes(rest.substr(p + 1), v.data);
    }
    // Blank lines, the "[header]" line and anything else unrecognised end here, and reg_parse
    // skips them.
    return false;
}

std::string format_value(const reg_value& v)
{
    std::string out = v.name.empty() ? "@" : "\"" + escape_text(v.name) + "\"";
    out += '=';
    const std::string& d = v.data;
    // Text form is used only when the one NUL in the data is its last byte. Any other reg_sz data,
    // or reg_dword data not exactly 4 bytes long, goes to the hex(type) form, so the bytes survive
    // a round trip.
    if (v.type == reg_sz && !d.empty() && d.find('\0') == d.size() - 1) {
        out += "\"" + escape_text(d.substr(0, d.size() - 1)) + "\"";
    } else if (v.type == reg_dword && d.size() == 4) {
        unsigned long value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(d[i]);
        char buf[16];
        // Eight digits at most, which parse_line's dword limit accepts.
        std::snprintf(buf, sizeof buf, "dword:%08lx", value);
        out += buf;
    } else if (v.type == reg_binary) {
        out += "hex:" + hex_bytes(d);
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        out += buf + hex_bytes(d);
    }
    return out;
}

long read_file(const std::string& path, std::string& text)
{
    // The "e" flag of glibc opens the file close-on-exec.
    FILE* f = std::fopen(path.c_str(), "rbe");
    if (f == nullptr)
        return errno ? errno : EIO;
    text.clear();
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    // A read error gives EIO, even though text keeps the bytes read so far.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? EIO : 0;
}

long make_folders(const std::string& path)
{
    // every prefix ending before a "/" after the first character
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/')
            continue;
        const std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

} // namespace

std::string reg_store_root()
{
    // XDG_CONFIG_HOME comes first, then $HOME/.config. An empty result makes reg_key_file fail, so
    // open returns reg_bad_key.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (is_absolute(xdg))
        return xdg;
    const char* home = std::getenv("HOME");
    if (is_absolute(home))
        return std::string(home) + "/.config";
    return std::string();
}

std::string reg_key_file(reg_hive, const std::string& sub_key)
{
    std::vector<std::string> elements;
    if (!key_elements(sub_key, elements))
        return std::string();
    std::string root = reg_store_root();
    if (root.empty())
        return std::string();
    // Trailing slashes are cut, but a root of "/" is kept. Root "/h/.config/" and key
    // "Software\\Vendor\\App" give "/h/.config/Vendor/App.reg".
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string path = root;
    for (const std::string& e : elements)
        path += "/" + e;
    return path + ".reg";
}

std::string reg_format(const std::string& header, const std::vector<reg_value>& values)
{
    // parse_line rejects the header line, so reading the file back yields only the values.
    std::string out = "[" + header + "]\n";
    for (const reg_value& v : values)
        out += format_value(v) + "\n";
    return out;
}

std::vector<reg_value> reg_parse(const std::string& text)
{
    std::vector<reg_value> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        reg_value v;
        // A name repeated later replaces the earlier value in its first place; names are compared
        // case-sensitively. Malformed lines are dropped silently, and a last line without a
        // newline is still read.
        if (parse_line(text.substr(start, end - start), v)) {
            bool replaced = false;
            for (reg_value& old : values) {
                if (old.name == v.name) {
                    old = v;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                values.push_back(v);
        }
        start = end + 1;
    }
    return values;
}

long reg_key::open(reg_hive hive,
                   const std::string& sub_key,
                   reg_key& out,
                   reg_disposition* disposition)
{
    const std::string file = reg_key_file(hive, sub_key);
    if (file.empty())
        return reg_bad_key;
    // The path is built from "/" plus each element, so a slash is always found.
    const size_t slash = file.rfind('/');
    if (long err = make_folders(file.substr(0, slash)))
        return err;
    reg_key key;
    key.file_ = file;
    key.header_ = "HKEY_CURRENT_USER\\" + sub_key;
    struct stat st;
    reg_disposition what = reg_opened_existing_key;
    if (::stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return errno;
        // A missing file is created at once, holding only its header, so that later reads find it.
        if (long err = key.write({}))
            return err;
        what = reg_created_new_key;
    } else if (!S_ISREG(st.st_mode)) {
        return EISDIR;
    } else if (::access(file.c_str(), R_OK) != 0) {
        return errno;
    }
    // out changes only on success; after a failure it keeps what it held.
    out = key;
    if (disposition != nullptr)
        *disposition = what;
    return reg_ok;
}

long reg_key::values(std::vector<reg_value>& out) const
{
    // A key that was never opened has an empty file_.
    if (file_.empty())
        return EBADF;
    std::string text;
    if (long err = read_file(file_, text))
        return err;
    out = reg_parse(text);
    return reg_ok;
}

long reg_key::query(const std::string& name, unsigned& type, std::string& data) const
{
    std::vector<reg_value> all;
    if (long err = values(all))
        return err;
    for (const reg_value& v : all) {
        if (v.name == name) {
            type = v.type;
            data = v.data;
            return reg_ok;
        }
    }
    return reg_not_found;
}

long reg_key::set(const std::string& name, unsigned type, const std::string& data)
{
    std::vector<reg_value> all;
    if (long err = values(all))
        return err;
    bool replaced = false;
    for (reg_value& v : all) {
        if (v.name == name) {
            // A value set to what it holds changes nothing: the private file stays as it is
            // (a program saves every setting at its end, most of them unchanged).
            struct stat st;
            // A matching value is skipped only while the file has no group or other permission
            // bits. Otherwise it is rewritten, and write gives it mode 0600.
            if (v.type == type && v.data == data && ::stat(file_.c_str(), &st) == 0 &&
                (st.st_mode & 077) == 0)
                return reg_ok;
            v.type = type;
            v.data = data;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        all.push_back(reg_value{name, type, data});
    return write(all);
}

long reg_key::remove(const std::string& name)
{
    std::vector<reg_value> all;
    if (long err = values(all))
        return err;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->name == name) {
            // Erasing invalidates it, so the write follows at once. An absent name leaves the file
            // untouched.
            all.erase(it);
            return write(all);
        }
    }
    return reg_not_found;
}

long reg_key::write(const std::vector<reg_value>& values)
{
    if (file_.empty())
        return EBADF;
    const std::string text = reg_format(header_, values);
    // The temporary file lies in the key's own folder, so rename replaces the old file on the same
    // file system in one step. mkstemp fills in the X's of temp in place.
    std::string temp = file_ + ".XXXXXX";
    int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return errno;
    size_t done = 0;
    long err = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // An interrupted write is retried. Short writes continue from done.
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (err == 0 && ::fchmod(fd, 0600) != 0)
        err = errno;
    // The data reaches the disk before the rename makes it the key's file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), file_.c_str()) != 0)
        err = errno;
    // On any failure the temporary file goes, and the old file stays as it was.
    if (err != 0)
        ::unlink(temp.c_str());
    return err;
}

} // namespace platform
