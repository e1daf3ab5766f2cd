/*
 * Wraps one open key of the platform's typed store and adds typed reads and writes on top of it.
 * tk_regk builds one load-or-save call per value from these, so a converter's settings can be read
 * and written by one list of calls. Every value operation needs a key opened by create. Reads of
 * an unopened key return EBADF, while writes assert. The serialize calls check is_open first and
 * return false, so they never reach those assertions.
 */
#include "TK/tk_regk.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "TK/tk_except.h"
#include "TK/tk_log.h"

#define TK_REGK_TAG "..\\TK/tk_regk.cc"

const platform::reg_hive platform_current_user = platform::reg_hive::current_user;

tk_regk_base::tk_regk_base() = default;

tk_regk_base::~tk_regk_base()
{
    close();
}

long tk_regk_base::create(const platform::reg_hive* parent,
                          const std::string& sub_key,
                          platform::reg_disposition* disposition)
{
    TK_ASSERT_AT(parent != nullptr, TK_REGK_TAG, 64);
    auto key = std::make_unique<platform::reg_key>();
    platform::reg_disposition what{};
    // The key is opened into a fresh object, so a failure leaves the key already held unchanged.
    const long result = platform::reg_key::open(*parent, sub_key, *key, &what);
    if (result != platform::reg_ok)
        return result;
    // The old key is released only after the new one has opened.
    close();
    key_ = std::move(key);
    if (disposition != nullptr)
        *disposition = what;
    return result;
}

long tk_regk_base::close()
{
    key_.reset();
    return 0;
}

long tk_regk_base::query_dword(unsigned long& value, const char* name)
{
    if (!key_)
        return EBADF;
    unsigned type = platform::reg_none;
    std::string data;
    const long result = key_->query(name ? name : "", type, data);
    if (result != platform::reg_ok)
        return result;
    // A hand-edited value of another type is no internal error: the caller keeps its default.
    if (type != platform::reg_dword || data.size() != 4)
        return platform::reg_wrong_type;
    unsigned long v = 0;
    // Four bytes are stored low byte first: 04 03 02 01 reads as 0x01020304.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data[i]);
    value = v;
    return result;
}

long tk_regk_base::query_string(char* buffer, const char* name, unsigned long* size)
{
    TK_ASSERT_AT(size != nullptr, TK_REGK_TAG, 111);
    if (!key_)
        return EBADF;
    unsigned type = platform::reg_none;
    std::string data;
    const long result = key_->query(name ? name : "", type, data);
    if (result != platform::reg_ok)
        return result;
    if (type != platform::reg_sz && type != platform::reg_expand_sz &&
        type != platform::reg_multi_sz)
        return platform::reg_wrong_type;
    // The size counts every stored byte; set_string stores the NUL, so "ab" measures 3.
    const unsigned long needed = data.size();
    if (buffer == nullptr) {
        *size = needed;
        return result;
    }
    if (*size < needed) {
        *size = needed;
        return platform::reg_more_data;
    }
    std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return result;
}

long tk_regk_base::set_dword(unsigned long value, const char* name)
{
    // Unlike the queries, writing with no open key is an internal error, not an error code.
    TK_ASSERT_AT(key_ != nullptr, TK_REGK_TAG, 123);
    std::string data(4, '\0');
    // Only the low 32 bits are stored; higher bits of a wider unsigned long are dropped.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return key_->set(name ? name : "", platform::reg_dword, data);
}

long tk_regk_base::set_string(const char* text, const char* name)
{
    TK_ASSERT_AT(text != nullptr, TK_REGK_TAG, 130);
    TK_ASSERT_AT(key_ != nullptr, TK_REGK_TAG, 131);
    std::string data(text);
    data += '\0';
    return key_->set(name ? name : "", platform::reg_sz, data);
}

tk_regk::tk_regk(std::string path) : path_(std::move(path)) {}

tk_regk::~tk_regk() = default;

bool tk_regk::serialize_bool(const char* name, bool& value, bool save)
{
    if (!is_open())
        return false;
    if (save)
        return set_dword(value ? 1 : 0, name) == 0;
    unsigned long number = 0;
    if (query_dword(number, name) != 0)
        return false;
    value = number != 0;
    return true;
}

bool tk_regk::serialize_string(const char* name, std::string& value, bool save)
{
    if (!is_open())
        return false;
    if (save)
        return set_string(value.c_str(), name) == 0;
    unsigned long size = 0;
    // The first call only measures; any nonzero result or an empty value leaves the string
    // unchanged.
    if (query_string(nullptr, name, &size) != 0 || size == 0)
        return false;
    // One spare byte, so that data stored without a trailing NUL is still terminated.
    std::vector<char> buffer(size + 1, '\0');
    if (query_string(buffer.data(), name, &size) != 0)
        return false;
    buffer[size] = '\0'; // the text ends at its first NUL, or after the data
    value = buffer.data();
    return true;
}

bool tk_regk::serialize_secret(const char* name, std::string& value, bool save)
{
    // On save the caller's variable is never read, so the stored value is always empty.
    if (!save)
        return serialize_string(name, value, false);
    std::string nothing;
    return serialize_string(name, nothing, true);
}
