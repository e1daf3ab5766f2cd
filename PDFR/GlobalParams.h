// The engine's process-wide parameters: where data files are found (CMaps, CID-to-Unicode
// files, glyph-name tables, Unicode maps, external font files), the text encoding and end of
// line of extracted text, and the two switches that turn the drawing of vector graphics and of
// pictures on and off.  Read from the configuration file "pdfrc".
//
// One instance lives while a converter lives (the converter creates and deletes it); it
// registers itself in its constructor (a second one at the same time is an internal error) and
// clears the registration in its destructor.  It also keeps Poppler's own global parameters alive,
// with an error callback that prints nothing, so it must exist before any PDF is opened.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <CharTypes.h>

class GlobalParamsIniter;
class UnicodeMap;
class CharCodeToUnicode;
class CMap;
class GooString;

namespace pdfr {

// Opens a data file: the path as given, then "Resource/" and "Resource/CMap/" followed by its
// last component (relative to the current directory), then the temporary folder followed by
// the whole path.  The temporary-folder candidate is skipped when that folder is writable by
// other users.  Returns null when no candidate opens.
FILE* openResourceFile(const std::string& path, const char* mode);

enum class PSLevel { level1 = 0, level1Sep = 1, level2 = 2, level2Sep = 3 };

enum class EndOfLineKind {
    eolUnix = 0, // LF
    eolDOS = 1,  // CR LF
    eolMac = 2   // CR
};

enum class FontRastControl { none = 0, plain = 1, low = 2, high = 3 };

enum class DisplayFontParamKind { displayFontX, displayFontT1, displayFontTT };

// A display font: its name and either an XLFD pattern with an encoding, or a font file.
struct DisplayFontParam
{
    std::string name;
    DisplayFontParamKind kind = DisplayFontParamKind::displayFontX;
    std::string xlfd;     // kind X
    std::string encoding; // kind X
    std::string fileName; // kinds Type 1 and TrueType
};

class GlobalParams
{
public:
    // The registered instance.
    static bool exists() { return current != nullptr; }
    static GlobalParams* pointer() { return current; }
    // Throws tk_mail_assertion when none exists.
    static GlobalParams& instance();

    // Builds the defaults, then reads the configuration file: configFileName when given and
    // found, else "pdfrc" in the user folder ($HOME, else "."), else in the program's folder.
    explicit GlobalParams(const std::string& configFileName = std::string());
    ~GlobalParams();
    GlobalParams(const GlobalParams&) = delete;
    GlobalParams& operator=(const GlobalParams&) = delete;

    // The two switches of the converters (drawing of vector graphics; pictures).
    bool convertGraphics = true;
    bool convertPictures = true;

    //----- data files (each opened through openResourceFile in mode "r"; null when none)
    FILE* getCIDToUnicodeFile(const std::string& collection) const;
    FILE* getUnicodeMapFile(const std::string& encodingName) const;
    FILE* findCMapFile(const std::string& collection, const std::string& cMapName) const;
    FILE* findToUnicodeFile(const std::string& name) const;
    // The full path of an external font file: each "fontDir" folder joined with the font name
    // plus ext1, then plus ext2 (each when given).  Empty when none opens.
    std::string findFontFile(const std::string& fontName, const char* ext1, const char* ext2) const;

    //----- lookups without files
    // The Unicode value of a glyph name: the "nameToUnicode" tables first, then Poppler's
    // built-in table; 0 when neither has the name.
    Unicode mapNameToUnicode(const char* charName) const;
    // Whether a "nameToUnicode" file gave this name (such entries override a font's own
    // glyph-name mapping).
    bool hasConfiguredName(const char* charName, Unicode* u) const;
    const DisplayFontParam* getDisplayFont(const std::string& fontName) const;
    const DisplayFontParam* getDisplayCIDFont(const std::string& collection) const;
    // Poppler's CID-to-Unicode map of a collection (from the installed poppler-data), with a
    // reference the caller gives back with decRefCnt; null when none.
    CharCodeToUnicode* getCIDToUnicode(const std::string& collection) const;
    // The output encoding of a name: a resident map ("Latin1", "ASCII7", "Symbol",
    // "ZapfDingbats", "UTF-8"), else one loaded from the encoding's "unicodeMap" file, else
    // Poppler's own map of that name.  Null when none exists.  The object owns the maps.
    const UnicodeMap* getUnicodeMap(const std::string& encodingName);
    std::shared_ptr<CMap> getCMap(const std::string& collection, const std::string& cMapName) const;
    // The map of the text encoding, as getUnicodeMap gives it.
    const UnicodeMap* getTextEncoding() { return getUnicodeMap(textEncoding); }
    const std::string& getTextEncodingName() const { return textEncoding; }
    // Throws tk_exception (level 1) naming the text encoding when it has no map, before a
    // converter writes anything: an unknown name (a typo in pdfrc) would otherwise give pages
    // without text.
    void checkTextEncoding();
    EndOfLineKind getTextEOL() const { return textEOL; }

    //----- the rest of the configuration, as read
    const std::string& getCIDToUnicodeFileName(const std::string& collection) const;
    const std::string& getUnicodeMapFileName(const std::string& encodingName) const;
    const std::vector<std::string>& getCMapDirs(const std::string& collection) const;
    const std::vector<std::string>& getToUnicodeDirs() const { return toUnicodeDirs; }
    const std::vector<std::string>& getFontDirs() const { return fontDirs; }
    const std::string& getPSFile() const { return psFile; }
    int getPSPaperWidth() const { return psPaperWidth; }
    int getPSPaperHeight() const { return psPaperHeight; }
    bool getPSDuplex() const { return psDuplex; }
    PSLevel getPSLevel() const { return psLevel; }
    // The PostScript font substituted for a PDF font name; empty when none.
    const std::string& getPSFont(const std::string& pdfFontName) const;
    bool getPSEmbedType1() const { return psEmbedType1; }
    bool getPSEmbedTrueType() const { return psEmbedTrueType; }
    bool getPSOPI() const { return psOPI; }
    FontRastControl getT1libControl() const { return t1libControl; }
    FontRastControl getFreeTypeControl() const { return freetypeControl; }
    // Stored only: the engine never runs it.
    const std::string& getURLCommand() const { return urlCommand; }
    bool getMapNumericCharNames() const { return mapNumericCharNames; }
    bool getErrQuiet() const { return errQuiet; }
    // The file the configuration was read from; empty when none was found.
    const std::string& getConfigFileName() const { return configFile; }

    // "letter", "legal", "A4" or "A3"; false (nothing changed) for any other name.
    bool setPSPaperSize(const std::string& paperName);

    // Reads configuration lines from an open file (the constructor's reader; fileName names
    // the file in diagnostics).  Public so that a test can feed lines.
    void parseFile(const std::string& fileName, FILE* f);

private:
    void parseLine(const std::string& line, const std::string& fileName, int lineNum);
    void parseNameToUnicode(const std::vector<std::string>& tokens,
                            const std::string& fileName,
                            int lineNum);

    static inline GlobalParams* current = nullptr;

    std::unique_ptr<GlobalParamsIniter> popplerParams;

    std::map<std::string, Unicode> nameToUnicode; // from "nameToUnicode" files
    std::map<std::string, std::string> cidToUnicodes;
    std::map<std::string, std::string> unicodeMaps;
    std::map<std::string, std::vector<std::string>> cMapDirs;
    std::vector<std::string> toUnicodeDirs;
    std::map<std::string, DisplayFontParam> displayFonts;
    std::map<std::string, DisplayFontParam> displayCIDFonts;
    std::string psFile;
    int psPaperWidth = 612;
    int psPaperHeight = 792;
    bool psDuplex = false;
    PSLevel psLevel = PSLevel::level2;
    std::map<std::string, std::string> psFonts;
    bool psEmbedType1 = true;
    bool psEmbedTrueType = true;
    bool psOPI = false;
    std::string textEncoding = "Latin1";
    EndOfLineKind textEOL = EndOfLineKind::eolDOS;
    std::vector<std::string> fontDirs;
    FontRastControl t1libControl = FontRastControl::low;
    FontRastControl freetypeControl = FontRastControl::low;
    std::string urlCommand;
    bool mapNumericCharNames = true;
    bool errQuiet = false;
    std::string configFile;

    // Unicode maps loaded from "unicodeMap" files, by encoding name (null: the file failed).
    struct LoadedUnicodeMap;
    std::map<std::string, std::unique_ptr<LoadedUnicodeMap>> loadedMaps;
    std::mutex mapsMutex;
};

} // namespace pdfr
