// The current user's registry on Linux: a typed store of our own.
//
// A key "Software\Morrowick\Kestrine" of the current user's hive is the file
//     ${XDG_CONFIG_HOME:-$HOME/.config}/Morrowick/Kestrine.reg
// (a leading "Software" element is dropped; every further element but the last is a folder).
// The file is text in the style of a registry export, so that value types survive:
//
//     [HKEY_CURRENT_USER\Software\Morrowick\Kestrine]
//     "open on exit"=dword:00000001
//     "src"="/home/ann/report.pdf"
//     "empty"=hex(1):
//
// Texts escape backslash, quote and control bytes (\\ \" \n \r \t \xHH). A plain string is
// written "text" when its data is the text followed by exactly one NUL; other data (a string of
// size 0, a string without its NUL, other types) is written as hex(TYPE):bytes. Lines that do not
// parse are ignored, so a hand-edited file never stops a program from starting.
//
// Every operation reads the file afresh; every write replaces it atomically (temporary file in
// the same folder, then rename) with mode 0600. Folders are created with mode 0700.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Result codes: 0 for success, else an errno value or one of these.
constexpr long reg_ok = 0;
constexpr long reg_not_found = 2;      // no such value (ENOENT)
constexpr long reg_more_data = 234;    // the caller's buffer is too small for the data
constexpr long reg_wrong_type = 1630;  // the stored value has another type than asked for
constexpr long reg_bad_key = 161;      // the key path names no file of the store

// Value types, numbered as the registry numbers them.
enum reg_type : unsigned {
    reg_none = 0,
    reg_sz = 1,        // text with its terminating NUL
    reg_expand_sz = 2, // text with environment references, with its NUL
    reg_binary = 3,
    reg_dword = 4,     // 32-bit number, little-endian, 4 bytes
    reg_multi_sz = 7,  // texts, each with its NUL, and one more NUL
};

enum class reg_hive { current_user };

// What opening a key did.
enum reg_disposition : unsigned { reg_created_new_key = 1, reg_opened_existing_key = 2 };

struct reg_value
{
    std::string name;
    unsigned type = reg_none;
    std::string data; // the raw bytes
};

// The folder of the store: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
// Empty when neither can be found.
std::string reg_store_root();

// The store file of a key, or empty when the key path cannot name one (an empty element,
// "." or "..", a "/" or NUL in an element).
std::string reg_key_file(reg_hive hive, const std::string& sub_key);

// An open key: the name of its file and its path for the header line.
class reg_key
{
public:
    // Opens the key, creating its folders and an empty file when missing. Returns reg_ok or an
    // error code; on success `out` holds the key and `disposition` (when given) tells whether
    // the key was created.
    static long open(reg_hive hive,
                     const std::string& sub_key,
                     reg_key& out,
                     reg_disposition* disposition = nullptr);

    // Reads one value: its type and raw data.
    long query(const std::string& name, unsigned& type, std::string& data) const;
    // Writes one value (replacing one of the same name, whatever its type).
    long set(const std::string& name, unsigned type, const std::string& data);
    // Removes one value; reg_not_found when there is none.
    long remove(const std::string& name);
    // All values in file order.
    long values(std::vector<reg_value>& out) const;

    const std::string& file() const { return file_; }
    bool is_open() const { return !file_.empty(); }
    void close() { file_.clear(); }

private:
    long write(const std::vector<reg_value>& values);

    std::string file_;
    std::string header_; // the key's full name, e.g. HKEY_CURRENT_USER\Software\Morrowick\X
};

// The text form of the values (exposed for tests and for the store itself).
std::string reg_format(const std::string& header, const std::vector<reg_value>& values);
// Parses a store file's text; lines that do not parse are skipped. Later values of the same name
// replace earlier ones.
std::vector<reg_value> reg_parse(const std::string& text);

} // namespace platform
