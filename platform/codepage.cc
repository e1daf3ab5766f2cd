#include "platform/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> g_codePage{0}; // 0: not yet derived from the locale

// iconv converters by (code page, direction), opened once; iconv_t is not thread-safe, so every
// use holds the mutex.
// The cache closes its converters when the process ends.
struct ConverterCache
{
    std::map<std::pair<int, bool>, iconv_t> converters;
    ~ConverterCache()
    {
        for (auto& [key, cd] : converters) {
            if (cd)
                iconv_close(cd);
        }
    }
};

std::mutex g_mutex;
ConverterCache g_cache;

const char* iconv_name(int codePage)
{
    switch (codePage) {
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1361:
        return "JOHAB";
    case 874:
        return "CP874";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    default:
        return nullptr;
    }
}

// toUnicode: code page -> UTF-16LE; otherwise UTF-8 -> code page.  Null when unknown.
iconv_t converter(int codePage, bool toUnicode)
{
    auto key = std::make_pair(codePage, toUnicode);
    auto it = g_cache.converters.find(key);
    if (it != g_cache.converters.end())
        return it->second;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    if (const char* name = iconv_name(codePage))
        cd = toUnicode ? iconv_open("UTF-16LE", name) : iconv_open(name, "UTF-8");
    iconv_t result = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
    g_cache.converters.emplace(key, result);
    return result;
}

int derive_from_locale()
{
    // POSIX precedence: LC_ALL, then LC_CTYPE, then LANG.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return code_page_for_locale(value);
    }
    return 1252;
}

} // namespace

int code_page_for_locale(std::string_view locale)
{
    auto starts = [&](std::string_view prefix) {
        return locale.substr(0, prefix.size()) == prefix;
    };
    if (starts("ja"))
        return 932;
    if (starts("zh_CN") || starts("zh_SG"))
        return 936;
    if (starts("ko"))
        return 949;
    if (starts("zh_TW") || starts("zh_HK"))
        return 950;
    return 1252;
}

int ansi_code_page()
{
    int cp = g_codePage.load();
    if (cp == 0) {
        cp = derive_from_locale();
        g_codePage.store(cp);
    }
    return cp;
}

void set_ansi_code_page(int codePage)
{
    g_codePage.store(codePage);
}

bool is_double_byte_code_page(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ||
           codePage == 1361;
}

std::u16string code_page_to_utf16(int codePage, std::string_view bytes)
{
    std::u16string out;
    std::lock_guard<std::mutex> lock(g_mutex);
    iconv_t cd = converter(codePage, true);
    if (!cd) {
        for (unsigned char c : bytes)
            out.push_back(c);
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool dbcs = is_double_byte_code_page(codePage);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buf[64];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
        for (char* p = buf; p + 1 < outp; p += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(p[0]) |
                                                (static_cast<unsigned char>(p[1]) << 8)));
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // An unmappable byte (or a lead byte without its trail byte): one replacement
            // character, and decoding goes on after it.  A single-byte code page's undefined
            // byte keeps its own value, as the system's conversion does.
            const unsigned char bad = static_cast<unsigned char>(*in);
            out.push_back(dbcs ? u'?' : static_cast<char16_t>(bad));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::u16string ansi_to_utf16(std::string_view bytes)
{
    return code_page_to_utf16(ansi_code_page(), bytes);
}

std::string utf8_to_ansi(std::string_view utf8)
{
    std::string out;
    std::lock_guard<std::mutex> lock(g_mutex);
    iconv_t cd = converter(ansi_code_page(), false);
    if (!cd)
        return std::string(utf8);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char buf[64];
    while (inLeft > 0) {
        char* outp = buf;
        size_t outLeft = sizeof buf;
        size_t rc = iconv(cd, &in, &inLeft, &outp, &outLeft);
        out.append(buf, outp);
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // A character the code page lacks (or broken UTF-8): '?' for the whole sequence.
            out.push_back('?');
            ++in;
            --inLeft;
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Flush any shift state.
    char* outp = buf;
    size_t outLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &outp, &outLeft);
    out.append(buf, outp);
    return out;
}

} // namespace platform
