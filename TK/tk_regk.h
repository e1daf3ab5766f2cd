// Registry key of the current user's settings: one call per value either loads the value into a
// variable or saves the variable, so that a converter's load and save are one list of calls.
// The key lives in the platform's typed store (platform/registry.h).
//
//     tk_regk key("Software\\Morrowick\\Mirabond");
//     if (key.create(&platform_current_user, key.path()) == 0) {
//         bool ok = key.serialize_bool("open on exit", open_on_exit, save);
//         ok = key.serialize_string("src", src, save) && ok;
//         key.close();
//     }
#pragma once

#include <memory>
#include <string>

#include "platform/registry.h"

// The parent of the converters' keys: the current user's hive.
extern const platform::reg_hive platform_current_user;

// The key holder: the open key, or none.
class tk_regk_base
{
public:
    tk_regk_base();
    virtual ~tk_regk_base();
    tk_regk_base(const tk_regk_base&) = delete;
    tk_regk_base& operator=(const tk_regk_base&) = delete;

    // Creates the sub-key under `parent` or opens it when it exists. A null parent is an
    // internal error. On success the previously open key is closed and the new one kept, and
    // `disposition` (when given) tells whether it was created. Returns 0 or the store's error
    // code; on failure the open key stays as it was.
    long create(const platform::reg_hive* parent,
                const std::string& sub_key,
                platform::reg_disposition* disposition = nullptr);
    // Closes the open key; 0 also when none was open.
    long close();
    bool is_open() const { return key_ != nullptr; }

    // Reads a 32-bit number. A value of another type or size is reported as
    // platform::reg_wrong_type, like a missing one: the caller keeps its default.
    long query_dword(unsigned long& value, const char* name);
    // Reads a string into `buffer` (or only its size when buffer is null); `size` (bytes, NUL
    // included) is in/out and must be given. Plain, expandable and multi-strings are strings;
    // another type is platform::reg_wrong_type. A buffer too small gives
    // platform::reg_more_data with the needed size.
    long query_string(char* buffer, const char* name, unsigned long* size);
    // Writes a 32-bit number; no open key is an internal error.
    long set_dword(unsigned long value, const char* name);
    // Writes the text with its NUL as a plain string; a null text or no open key is an
    // internal error.
    long set_string(const char* text, const char* name);

protected:
    std::unique_ptr<platform::reg_key> key_;
};

class tk_regk : public tk_regk_base
{
public:
    explicit tk_regk(std::string path);
    ~tk_regk() override;

    const std::string& path() const { return path_; }

    // Saves the bool as 1 or 0, or loads it (true exactly when the number is not 0). Returns
    // false with no open key, or when the value is missing or unreadable (the bool keeps its
    // content).
    bool serialize_bool(const char* name, bool& value, bool save);
    // Saves the text, or loads it: a missing, unreadable or size-0 value leaves the string as
    // it was and returns false; else the string takes the stored text up to its first NUL.
    bool serialize_string(const char* name, std::string& value, bool save);
    // A secret (a password): loaded like a string, but always saved as an empty text, so that
    // it is never stored in clear; the value keeps its name and type.
    bool serialize_secret(const char* name, std::string& value, bool save);

private:
    std::string path_;
};
