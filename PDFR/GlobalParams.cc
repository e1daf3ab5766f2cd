/*
 * Reads the pdfr configuration file into one process-wide parameter object and answers the
 * engine's lookups for data files and encodings from it. The constructor sets up Poppler's global
 * parameters and fills in the default display fonts. It then finds a configuration file and passes
 * it through parseFile, parseLine and tokenize, and registers the instance last so that instance()
 * can return it. Every data file opens through openResource, which tries the given path and then
 * fallbacks; a name taken from a document must pass safeName before it is joined to a folder.
 * Configured Unicode maps are parsed on first request and cached under a mutex; resident names and
 * names not in the configuration go to Poppler's own global parameters.
 */
#include "PDFR/GlobalParams.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <jpeglib.h>

#include <CMap.h>
#include <CharCodeToUnicode.h>
#include <Error.h>
#include <GlobalParams.h>
#include <UnicodeMap.h>
#include <goo/GooString.h>

#include "TK/tk_except.h"
#include "TK/tk_log.h"

namespace pdfr {

namespace {

// openCandidate rejects lengths of 260 or more, so at most 259 bytes are tried. privateTempFolder
// also refuses a TMPDIR value longer than 260.
constexpr size_t kMaxPath = 260;        // bytes; a longer candidate path is skipped
constexpr size_t kMaxFullPath = 256;    // bytes; a longer full path is skipped
constexpr size_t kMaxProgramPath = 512; // bytes; the program's own path fills no more
constexpr int kConfigPiece = 510; // bytes; a longer configuration line goes on as the next piece
constexpr int kNameToUnicodePiece = 255; // bytes per line of a "nameToUnicode" file

// getUnicodeMap checks these names before any configured file, so a "unicodeMap" line naming one
// of them is never consulted.
const char* const kResidentEncodings[] = {"Latin1", "ASCII7", "Symbol", "ZapfDingbats", "UTF-8"};

// The display fonts of the standard font names (kind X); stored, used by nothing.
const struct
{
    const char* name;
    const char* xlfd;
    const char* encoding;
} kDefaultDisplayFonts[] = {
    {"Courier", "-*-courier-medium-r-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Courier-Bold", "-*-courier-bold-r-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Courier-BoldOblique", "-*-courier-bold-o-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Courier-Oblique", "-*-courier-medium-o-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Helvetica", "-*-helvetica-medium-r-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Helvetica-Bold", "-*-helvetica-bold-r-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Helvetica-BoldOblique", "-*-helvetica-bold-o-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Helvetica-Oblique", "-*-helvetica-medium-o-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Symbol", "-*-symbol-medium-r-normal-*-%s-*-*-*-*-*-adobe-fontspecific", "Symbol"},
    {"Times-Bold", "-*-times-bold-r-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Times-BoldItalic", "-*-times-bold-i-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Times-Italic", "-*-times-medium-i-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"Times-Roman", "-*-times-medium-r-normal-*-%s-*-*-*-*-*-iso8859-1", "Latin1"},
    {"ZapfDingbats", "-*-zapf dingbats-medium-r-normal-*-%s-*-*-*-*-*-*-*", "ZapfDingbats"},
};

// Poppler's diagnostics go to the trace log, never to the terminal.
void popplerError(ErrorCategory, Goffset pos, const char* msg)
{
    // Poppler's error category is dropped; only the position and the text reach the log, and a
    // null text logs as empty.
    tk_log(1, "Poppler (%lld): %s", static_cast<long long>(pos), msg ? msg : "");
}

// A JPEG decoder's warning ("Corrupt JPEG data: ...") goes to the trace log as well.
void traceJpegMessage(j_common_ptr cinfo)
{
    // The buffer is zero-filled and sized to libjpeg's maximum message length, so format_message
    // always leaves a terminated string.
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    tk_log(1, "JPEG: %s", text);
}

void configError(const char* what, const std::string& cmd, const std::string& file, int line)
{
    // what is a printf format that takes the command, then the file name, then the line number, in
    // that order.
    tk_log(1, what, cmd.c_str(), file.c_str(), line);
}

// The last component of a path ("/" or "\" separated).
std::string lastComponent(const std::string& path)
{
    // Both separators count, so "a\b/c" gives "c"; a path with neither separator comes back whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The system's temporary folder, or none when other users may write into it (a shared /tmp
// would let another user plant a configuration or data file).
std::optional<std::string> privateTempFolder()
{
    const char* env = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp".
    std::string dir = env && *env ? env : "/tmp";
    if (dir.size() > kMaxPath)
        return std::nullopt;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    // A folder writable by group or others is refused. /tmp usually has mode 1777, so when TMPDIR
    // is unset this usually gives none.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return std::nullopt;
    // The trailing slash is added so that callers can append a path directly.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

FILE* openCandidate(const std::string& path, const char* mode)
{
    // A 260-byte path fails here, while a 259-byte one is passed to fopen.
    if (path.empty() || path.size() >= kMaxPath)
        return nullptr;
    return std::fopen(path.c_str(), mode);
}

// openResourceFile, also telling which candidate opened.
FILE* openResource(const std::string& path, const char* mode, std::string* opened)
{
    const std::string name = lastComponent(path);
    // For path "x/y/UniJIS-H" the candidates are "x/y/UniJIS-H", "Resource/UniJIS-H" and
    // "Resource/CMap/UniJIS-H", all relative to the current directory.
    std::vector<std::string> candidates = {path, "Resource/" + name, "Resource/CMap/" + name};
    if (auto tmp = privateTempFolder())
        candidates.push_back(*tmp + path);
    // The first candidate that opens wins, so a file in the current directory shadows one in
    // Resource/.
    for (const std::string& candidate : candidates) {
        if (FILE* f = openCandidate(candidate, mode)) {
            if (opened)
                *opened = candidate;
            return f;
        }
    }
    return nullptr;
}

// The platform's full path: absolute and without "." and ".." steps; none when too long.
std::optional<std::string> fullPath(const std::string& path)
{
    std::error_code ec;
    // A relative path is resolved against the current working directory; a failure there gives
    // none rather than throwing.
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return std::nullopt;
    // lexically_normal removes "." and ".." steps by text alone, without following links:
    // "/a/b/../c" becomes "/a/c".
    std::string full = p.lexically_normal().string();
    // The limit is 256 bytes, so 255 is the longest accepted full path.
    if (full.size() >= kMaxFullPath)
        return std::nullopt;
    return full;
}

// folder + "/" + name, as a full path.
std::optional<std::string> joinFull(const std::string& folder, const std::string& name)
{
    return fullPath(folder + "/" + name);
}

// A name that comes from a document (font, CMap, collection) is never made part of a path
// when it could step out of the folder it is joined with.
bool safeName(const std::string& name)
{
    // Empty names are refused. Any ".." is refused, even inside a name such as "a..b", along with
    // both kinds of separator.
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos;
}

std::string programFolder()
{
    char buf[kMaxProgramPath];
    // readlink does not add a terminating zero, so the string is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // A result that fills the whole buffer may be cut short, so it counts as failure and gives an
    // empty folder. The constructor then joins "" with "pdfrc" and tries "/pdfrc".
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf)
        return std::string();
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Splits a configuration line at white space; a token that begins with a double or single
// quote runs to the next quote of the same kind (or the end of the line), without the quotes.
std::vector<std::string> tokenize(const std::string& line)
{
    std::vector<std::string> tokens;
    const char* p1 = line.c_str();
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // Example: `cMapDir Adobe-Japan1 "/opt/my cmaps"` gives three tokens, and the last one keeps
    // its inner space.
    while (*p1) {
        while (*p1 && space(*p1))
            ++p1;
        if (!*p1)
            break;
        const char* p2;
        if (*p1 == '"' || *p1 == '\'') {
            for (p2 = p1 + 1; *p2 && *p2 != *p1; ++p2) {
            }
            // p1 moves past the opening quote; p2 stays on the closing quote or on the terminating
            // zero, so the token excludes both quotes.
            ++p1;
        } else {
            for (p2 = p1 + 1; *p2 && !space(*p2); ++p2) {
            }
        }
        tokens.emplace_back(p1, p2);
        // The character at p2 (a space or the closing quote) is skipped. At the end of the string
        // p1 stops on the zero and the loop ends.
        p1 = *p2 ? p2 + 1 : p2;
    }
    return tokens;
}

// A decimal integer as the C library reads it (leading digits; 0 when none), clamped to int.
int decimalInt(const std::string& s)
{
    errno = 0;
    // Examples: "12pt" gives 12, "abc" gives 0, and a value beyond int range is clamped to INT_MAX
    // or INT_MIN.
    long v = std::strtol(s.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

} // namespace

// Poppler decodes DCT pictures with libjpeg through an error manager of its own, which keeps
// libjpeg's message routine: the decoder's warnings on damaged data ("Corrupt JPEG data:
// premature end of data segment") would be printed on standard error while the conversion
// succeeds. Every error manager of the process is set up by this function, so the program's own
// definition stands in for the library's: it sets the manager up with the library's routine and
// routes its messages to the trace. The error exits and every other routine stay as they were;
// the page JPEG writer silences its own manager after this as before.
extern "C" jpeg_error_mgr* jpeg_std_error(jpeg_error_mgr* err)
{
    using std_error_fn = jpeg_error_mgr* (*)(jpeg_error_mgr*);
    // Resolved once, on the first call in the process. RTLD_NEXT finds the next definition after
    // this one, which is libjpeg's.
    static const std_error_fn library =
        reinterpret_cast<std_error_fn>(::dlsym(RTLD_NEXT, "jpeg_std_error"));
    TK_ASSERT_AT(library != nullptr, "GlobalParams.cc", __LINE__);
    // The library routine must run first, because it fills in every routine and field; only
    // output_message is then replaced.
    library(err);
    err->output_message = traceJpegMessage;
    return err;
}

FILE* openResourceFile(const std::string& path, const char* mode)
{
    return openResource(path, mode, nullptr);
}

//------------------------------------------------------------------------

struct GlobalParams::LoadedUnicodeMap
{
    // The ranges live in the same object as the map built from their data, and both are destroyed
    // together.
    std::vector<UnicodeMapRange> ranges;
    std::unique_ptr<UnicodeMap> map;
};

// Poppler's global parameters are created in the initializer list with popplerError as their
// callback, before any configuration is read.
GlobalParams::GlobalParams(const std::string& configFileName)
    : popplerParams(std::make_unique<GlobalParamsIniter>(popplerError))
{
    // A second live instance fails this assertion; current is set only at the end of the
    // constructor.
    TK_ASSERT_AT(current == nullptr, "GlobalParams.cc", __LINE__);

    // The defaults are filled in before parsing, so a displayFontX line in pdfrc for one of these
    // names replaces its entry.
    for (const auto& font : kDefaultDisplayFonts) {
        DisplayFontParam& param = displayFonts[font.name];
        param.name = font.name;
        param.kind = DisplayFontParamKind::displayFontX;
        param.xlfd = font.xlfd;
        param.encoding = font.encoding;
    }

    FILE* f = nullptr;
    std::string opened;
    // When the named file is not found, the search continues with the user's file and then the
    // program folder's file.
    if (!configFileName.empty())
        f = openResource(configFileName, "r", &opened);
    if (!f) {
        const char* home = std::getenv("HOME");
        if (auto path = joinFull(home ? home : ".", "pdfrc"))
            f = openResource(*path, "r", &opened);
    }
    if (!f) {
        if (auto path = joinFull(programFolder(), "pdfrc"))
            f = openResource(*path, "r", &opened);
    }
    if (f) {
        // configFile records the candidate that opened, which may be a Resource/ or
        // temporary-folder fallback rather than the name asked for.
        configFile = opened;
        parseFile(opened, f);
        std::fclose(f);
    }
    // Registration comes last, so instance() still fails while the file is being parsed.
    current = this;
}

GlobalParams::~GlobalParams()
{
    // Members such as popplerParams are destroyed after this body, so Poppler's globals outlive
    // the cleared registration.
    current = nullptr;
}

GlobalParams& GlobalParams::instance()
{
    TK_ASSERT_AT(current != nullptr, "GlobalParams.cc", __LINE__);
    return *current;
}

void GlobalParams::parseFile(const std::string& fileName, FILE* f)
{
    char buf[kConfigPiece + 2];
    int lineNum = 1;
    // fgets reads at most 510 characters at a time. A 1200-character line arrives as pieces of
    // 510, 510 and 180, each parsed separately and each counted as its own line number.
    while (std::fgets(buf, kConfigPiece + 1, f)) {
        parseLine(buf, fileName, lineNum);
        ++lineNum;
    }
}

void GlobalParams::parseLine(const std::string& line, const std::string& fileName, int lineNum)
{
    // The line ends before its CR or LF: an unclosed quote runs to there.
    std::string text = line;
    // All trailing CR and LF characters are removed, so lines in DOS format parse like Unix ones.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::vector<std::string> tokens = tokenize(text);
    // Only a first token that begins with '#' makes a comment line. "psDuplex yes # note" gives
    // four tokens and is reported as bad.
    if (tokens.empty() || tokens[0][0] == '#')
        return;
    const std::string& cmd = tokens[0];
    const size_t n = tokens.size();
    auto bad = [&] { configError("Bad '%s' config file command (%s:%d)", cmd, fileName, lineNum); };
    // Only lowercase "yes" and "no" are accepted. "Yes" is reported as bad and the flag keeps its
    // earlier value.
    auto yesNo = [&](bool* flag) {
        if (n == 2 && tokens[1] == "yes")
            *flag = true;
        else if (n == 2 && tokens[1] == "no")
            *flag = false;
        else
            bad();
    };
    auto setText = [&](std::string* value) {
        if (n == 2)
            *value = tokens[1];
        else
            bad();
    };
    auto rastControl = [&](FontRastControl* value) {
        static const std::pair<const char*, FontRastControl> words[] = {
            {"none", FontRastControl::none},
            {"plain", FontRastControl::plain},
            {"low", FontRastControl::low},
            {"high", FontRastControl::high}};
        if (n == 2) {
            for (const auto& [word, v] : words) {
                if (tokens[1] == word) {
                    *value = v;
                    return;
                }
            }
        }
        bad();
    };
    auto displayFont = [&](std::map<std::string, DisplayFontParam>& table,
                           DisplayFontParamKind kind) {
        DisplayFontParam param;
        param.kind = kind;
        if (kind == DisplayFontParamKind::displayFontX) {
            if (n != 4)
                return bad();
            param.xlfd = tokens[2];
            param.encoding = tokens[3];
        } else {
            if (n != 3)
                return bad();
            param.fileName = tokens[2];
        }
        param.name = tokens[1];
        table[param.name] = std::move(param);
    };

    if (cmd == "nameToUnicode") {
        parseNameToUnicode(tokens, fileName, lineNum);
    } else if (cmd == "cidToUnicode") {
        if (n == 3)
            cidToUnicodes[tokens[1]] = tokens[2];
        else
            bad();
    } else if (cmd == "unicodeMap") {
        if (n == 3) {
            unicodeMaps[tokens[1]] = tokens[2];
            // The lock guards only loadedMaps. Erasing the cached map makes the next getUnicodeMap
            // call reload it from the new file.
            std::lock_guard<std::mutex> lock(mapsMutex);
            loadedMaps.erase(tokens[1]);
        } else {
            bad();
        }
    } else if (cmd == "cMapDir") {
        // Directories add up per collection and are searched in the order of the lines.
        if (n == 3)
            cMapDirs[tokens[1]].push_back(tokens[2]);
        else
            bad();
    } else if (cmd == "toUnicodeDir") {
        if (n == 2)
            toUnicodeDirs.push_back(tokens[1]);
        else
            bad();
    } else if (cmd == "displayFontX") {
        displayFont(displayFonts, DisplayFontParamKind::displayFontX);
    } else if (cmd == "displayFontT1") {
        displayFont(displayFonts, DisplayFontParamKind::displayFontT1);
    } else if (cmd == "displayFontTT") {
        displayFont(displayFonts, DisplayFontParamKind::displayFontTT);
    } else if (cmd == "displayCIDFontX") {
        displayFont(displayCIDFonts, DisplayFontParamKind::displayFontX);
    } else if (cmd == "psFile") {
        setText(&psFile);
    } else if (cmd == "psFont") {
        if (n == 3)
            psFonts[tokens[1]] = tokens[2];
        else
            bad();
    } else if (cmd == "psPaperSize") {
        if (n == 2) {
            if (!setPSPaperSize(tokens[1]))
                bad();
        } else if (n == 3) {
            // Two numbers are taken as a width and a height, for example "psPaperSize 500 700".
            // Text that is not a number gives 0.
            psPaperWidth = decimalInt(tokens[1]);
            psPaperHeight = decimalInt(tokens[2]);
        } else {
            bad();
        }
    } else if (cmd == "psDuplex") {
        yesNo(&psDuplex);
    } else if (cmd == "psLevel") {
        static const std::pair<const char*, PSLevel> words[] = {{"level1", PSLevel::level1},
                                                                {"level1sep", PSLevel::level1Sep},
                                                                {"level2", PSLevel::level2},
                                                                {"level2sep", PSLevel::level2Sep}};
        bool found = false;
        // The loop does not stop on a match. A line with the wrong token count matches nothing and
        // is reported as bad.
        for (const auto& [word, v] : words) {
            if (n == 2 && tokens[1] == word) {
                psLevel = v;
                found = true;
            }
        }
        if (!found)
            bad();
    } else if (cmd == "psEmbedType1") {
        yesNo(&psEmbedType1);
    } else if (cmd == "psEmbedTrueType") {
        yesNo(&psEmbedTrueType);
    } else if (cmd == "psOPI") {
        yesNo(&psOPI);
    } else if (cmd == "textEncoding") {
        setText(&textEncoding);
    } else if (cmd == "textEOL") {
        if (n == 2 && tokens[1] == "unix")
            textEOL = EndOfLineKind::eolUnix;
        else if (n == 2 && tokens[1] == "dos")
            textEOL = EndOfLineKind::eolDOS;
        else if (n == 2 && tokens[1] == "mac")
            textEOL = EndOfLineKind::eolMac;
        else
            bad();
    } else if (cmd == "fontDir") {
        if (n == 2)
            fontDirs.push_back(tokens[1]);
        else
            bad();
    } else if (cmd == "t1libControl") {
        rastControl(&t1libControl);
    } else if (cmd == "freetypeControl") {
        rastControl(&freetypeControl);
    } else if (cmd == "urlCommand") {
        // Stored only: a command from a configuration file is never run by the engine.
        setText(&urlCommand);
    } else if (cmd == "mapNumericCharNames") {
        yesNo(&mapNumericCharNames);
    } else if (cmd == "errQuiet") {
        yesNo(&errQuiet);
    } else if (cmd == "fontpath" || cmd == "fontmap") {
        // fontpath and fontmap get the unknown-command message plus a second log line.
        configError("Unknown config file command '%s' (%s:%d)", cmd, fileName, lineNum);
        tk_log(1, "%s", "-- the config file format has changed");
    } else {
        configError("Unknown config file command '%s' (%s:%d)", cmd, fileName, lineNum);
    }
}

void GlobalParams::parseNameToUnicode(const std::vector<std::string>& tokens,
                                      const std::string& fileName,
                                      int lineNum)
{
    // A count other than 2 is reported before any file is opened.
    if (tokens.size() != 2) {
        configError("Bad '%s' config file command (%s:%d)", tokens[0], fileName, lineNum);
        return;
    }
    FILE* f = openResourceFile(tokens[1], "r");
    if (!f) {
        configError("Couldn't open '%s' file '%s' (line %d)", tokens[0], tokens[1], lineNum);
        return;
    }
    char buf[kNameToUnicodePiece + 1];
    // Each line is read in pieces of at most 255 characters. Each piece is parsed as "hex-code
    // name", and lines with fewer than two tokens are skipped.
    while (std::fgets(buf, sizeof buf, f)) {
        char* save = nullptr;
        const char* tok1 = strtok_r(buf, " \t\r\n", &save);
        const char* tok2 = tok1 ? strtok_r(nullptr, " \t\r\n", &save) : nullptr;
        if (!tok1 || !tok2)
            continue;
        // For "0041 A", "A" maps to 0x41. A first token that is not hexadecimal gives 0, and a
        // later line for the same name overwrites the earlier one.
        const unsigned long u = std::strtoul(tok1, nullptr, 16);
        nameToUnicode[tok2] = static_cast<Unicode>(u);
    }
    std::fclose(f);
}

//------------------------------------------------------------------------

FILE* GlobalParams::getCIDToUnicodeFile(const std::string& collection) const
{
    auto it = cidToUnicodes.find(collection);
    // A collection that is not configured gives null without touching the file system.
    return it == cidToUnicodes.end() ? nullptr : openResourceFile(it->second, "r");
}

FILE* GlobalParams::getUnicodeMapFile(const std::string& encodingName) const
{
    auto it = unicodeMaps.find(encodingName);
    return it == unicodeMaps.end() ? nullptr : openResourceFile(it->second, "r");
}

FILE* GlobalParams::findCMapFile(const std::string& collection, const std::string& cMapName) const
{
    // The CMap name comes from the document, so a name that could leave the folder is refused
    // before any path is built.
    if (!safeName(cMapName))
        return nullptr;
    // The directories are tried in configuration order, and the first file that opens is returned.
    // Each attempt also goes through openResource's fallbacks.
    for (const std::string& dir : getCMapDirs(collection)) {
        if (auto path = joinFull(dir, cMapName)) {
            if (FILE* f = openResourceFile(*path, "r"))
                return f;
        }
    }
    return nullptr;
}

FILE* GlobalParams::findToUnicodeFile(const std::string& name) const
{
    if (!safeName(name))
        return nullptr;
    for (const std::string& dir : toUnicodeDirs) {
        if (auto path = joinFull(dir, name)) {
            if (FILE* f = openResourceFile(*path, "r"))
                return f;
        }
    }
    return nullptr;
}

std::string
GlobalParams::findFontFile(const std::string& fontName, const char* ext1, const char* ext2) const
{
    if (!safeName(fontName))
        return std::string();
    for (const std::string& dir : fontDirs) {
        // For the folder "/fonts", the font "Foo" and the extensions ".pfa" and ".pfb", the tries
        // are /fonts/Foo.pfa and then /fonts/Foo.pfb. A null extension is skipped.
        for (const char* ext : {ext1, ext2}) {
            if (!ext)
                continue;
            auto path = joinFull(dir, fontName + ext);
            if (!path)
                continue;
            // The path returned is the one that opened (it may be a Resource/ fallback).
            std::string opened;
            if (FILE* f = openResource(*path, "rb", &opened)) {
                std::fclose(f);
                // The file is opened only to test that it exists, and is closed at once. If the
                // full path of the candidate that opened is too long, the candidate's text is
                // returned as it is.
                return fullPath(opened).value_or(opened);
            }
        }
    }
    return std::string();
}

Unicode GlobalParams::mapNameToUnicode(const char* charName) const
{
    Unicode u;
    if (hasConfiguredName(charName, &u))
        return u;
    // Without Poppler's global parameters there is no built-in table, so a name not in the
    // configuration gives 0.
    return ::globalParams ? ::globalParams->mapNameToUnicodeText(charName) : 0;
}

bool GlobalParams::hasConfiguredName(const char* charName, Unicode* u) const
{
    // When the name is not found, *u is left untouched; callers must use it only on true.
    if (nameToUnicode.empty() || !charName)
        return false;
    auto it = nameToUnicode.find(charName);
    if (it == nameToUnicode.end())
        return false;
    *u = it->second;
    return true;
}

const DisplayFontParam* GlobalParams::getDisplayFont(const std::string& fontName) const
{
    auto it = displayFonts.find(fontName);
    // The pointer refers to the map's own entry, so a later displayFont line for the same name
    // changes what it shows.
    return it == displayFonts.end() ? nullptr : &it->second;
}

const DisplayFontParam* GlobalParams::getDisplayCIDFont(const std::string& collection) const
{
    auto it = displayCIDFonts.find(collection);
    return it == displayCIDFonts.end() ? nullptr : &it->second;
}

CharCodeToUnicode* GlobalParams::getCIDToUnicode(const std::string& collection) const
{
    GooString name(collection);
    return ::globalParams ? ::globalParams->getCIDToUnicode(&name) : nullptr;
}

std::shared_ptr<CMap> GlobalParams::getCMap(const std::string& collection,
                                            const std::string& cMapName) const
{
    if (!::globalParams)
        return nullptr;
    GooString coll(collection);
    GooString name(cMapName);
    return ::globalParams->getCMap(&coll, &name);
}

const UnicodeMap* GlobalParams::getUnicodeMap(const std::string& encodingName)
{
    if (!::globalParams)
        return nullptr;
    // Resident names are answered first and never reach the configured files or the cache.
    for (const char* resident : kResidentEncodings) {
        if (encodingName == resident)
            return ::globalParams->getResidentUnicodeMap(encodingName);
    }
    if (unicodeMaps.count(encodingName)) {
        // The lock is held across the whole load, so two threads asking for the same encoding
        // parse its file only once.
        std::lock_guard<std::mutex> lock(mapsMutex);
        auto it = loadedMaps.find(encodingName);
        if (it == loadedMaps.end()) {
            std::unique_ptr<LoadedUnicodeMap> loaded;
            if (FILE* f = getUnicodeMapFile(encodingName)) {
                loaded = std::make_unique<LoadedUnicodeMap>();
                // Lines "unicode code" or "first last code", hexadecimal; codes of up to four
                // bytes (longer ones are left out).
                char buf[256];
                while (std::fgets(buf, sizeof buf, f)) {
                    char* save = nullptr;
                    char* tok1 = strtok_r(buf, " \t\r\n", &save);
                    char* tok2 = tok1 ? strtok_r(nullptr, " \t\r\n", &save) : nullptr;
                    char* tok3 = tok2 ? strtok_r(nullptr, " \t\r\n", &save) : nullptr;
                    // A line with one token or none is skipped.
                    if (!tok2)
                        continue;
                    // A two-token line "unicode code" becomes the one-value range unicode to
                    // unicode. For "0041 41", start and end are both 0x41 and the code is 0x41.
                    if (!tok3) {
                        tok3 = tok2;
                        tok2 = tok1;
                    }
                    // The byte count is half the hex digits, rounded down. "e28098" gives 3 and
                    // "123" gives 1; an empty token or more than 8 digits skips the line.
                    const size_t nBytes = std::strlen(tok3) / 2;
                    if (nBytes == 0 || nBytes > 4)
                        continue;
                    UnicodeMapRange range;
                    range.start = static_cast<Unicode>(std::strtoul(tok1, nullptr, 16));
                    range.end = static_cast<Unicode>(std::strtoul(tok2, nullptr, 16));
                    range.code = static_cast<unsigned>(std::strtoul(tok3, nullptr, 16));
                    range.nBytes = static_cast<unsigned>(nBytes);
                    // A range whose end is below its start is dropped.
                    if (range.end >= range.start)
                        loaded->ranges.push_back(range);
                }
                std::fclose(f);
                // The ranges are sorted by start before the map is built, whatever order the file
                // lists them in.
                std::sort(loaded->ranges.begin(), loaded->ranges.end(),
                          [](const UnicodeMapRange& a, const UnicodeMapRange& b) {
                              return a.start < b.start;
                          });
                if (loaded->ranges.empty()) {
                    // A file with no usable range leaves null, just as a file that fails to open
                    // does.
                    loaded.reset();
                } else {
                    loaded->map = std::make_unique<UnicodeMap>(
                        encodingName.c_str(), false, loaded->ranges.data(),
                        static_cast<int>(loaded->ranges.size()));
                }
            }
            // The null result is cached as well, so later calls skip the file and fall through to
            // Poppler.
            it = loadedMaps.emplace(encodingName, std::move(loaded)).first;
        }
        if (it->second)
            return it->second->map.get();
    }
    // No map file of our own: Poppler's map of that name (its other residents and the
    // installed poppler-data encodings).
    return ::globalParams->getUnicodeMap(encodingName);
}

const std::string& GlobalParams::getCIDToUnicodeFileName(const std::string& collection) const
{
    // A static empty string lets a missing entry still be returned by reference; callers test for
    // emptiness.
    static const std::string none;
    auto it = cidToUnicodes.find(collection);
    return it == cidToUnicodes.end() ? none : it->second;
}

const std::string& GlobalParams::getUnicodeMapFileName(const std::string& encodingName) const
{
    static const std::string none;
    auto it = unicodeMaps.find(encodingName);
    return it == unicodeMaps.end() ? none : it->second;
}

const std::vector<std::string>& GlobalParams::getCMapDirs(const std::string& collection) const
{
    static const std::vector<std::string> none;
    auto it = cMapDirs.find(collection);
    return it == cMapDirs.end() ? none : it->second;
}

const std::string& GlobalParams::getPSFont(const std::string& pdfFontName) const
{
    static const std::string none;
    auto it = psFonts.find(pdfFontName);
    return it == psFonts.end() ? none : it->second;
}

bool GlobalParams::setPSPaperSize(const std::string& paperName)
{
    static const struct
    {
        const char* name;
        int width, height; // points
    } papers[] = {{"letter", 612, 792}, {"legal", 612, 1008}, {"A4", 595, 842}, {"A3", 842, 1190}};
    for (const auto& paper : papers) {
        if (paperName == paper.name) {
            psPaperWidth = paper.width;
            psPaperHeight = paper.height;
            return true;
        }
    }
    return false;
}

void GlobalParams::checkTextEncoding()
{
    // This goes through getUnicodeMap and so may load the configured file. Without Poppler's
    // global parameters even "Latin1" gives null and the call throws.
    if (getTextEncoding() != nullptr)
        return;
    tk_log(1, "Unknown text encoding: %s", textEncoding.c_str());
    // The exception carries level 1 and names the encoding and its pdfrc setting.
    throw tk_exception("Unknown text encoding \"" + textEncoding +
                           "\" (textEncoding in pdfrc): the text cannot be written.",
                       1);
}

} // namespace pdfr
