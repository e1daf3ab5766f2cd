// The word-list fixture format: parser, loader and writer (see LayoutFixture.h).
#include "word/LayoutFixture.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

#include "word/LayoutDump.h"
#include "word/TextLayout.h"

namespace word_layout {

FixtureError::FixtureError(int l, const std::string& what)
    : std::runtime_error("fixture line " + std::to_string(l) + ": " + what), line(l)
{
}

namespace {

// Decodes one-, two- and three-byte UTF-8 sequences into single UTF-16 code units; a four-byte
// lead byte or a stray continuation byte (0x80 to 0xBF) falls into the last branch and is
// rejected.
std::u16string fromUtf8(const std::string& s, int line)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            throw FixtureError(line, "text outside the 16-bit range or not UTF-8");
        }
        // Checks that every continuation byte exists: a lone 0xC3 at the end gives i + 1 >= size
        // and throws.
        if (i + static_cast<size_t>(extra) >= s.size() && extra > 0)
            throw FixtureError(line, "truncated UTF-8 text");
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                throw FixtureError(line, "bad UTF-8 text");
            // Each continuation byte adds six bits: 0xC3 0xA9 gives cp = 3, then (3 << 6) | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(static_cast<char16_t>(cp));
        i += 1 + extra;
    }
    return out;
}

// Splits a statement into tokens; a double-quoted token may hold blanks and \" \\ \uXXXX.
// Quoted tokens come back already decoded to UTF-16 (as UTF-8 of the code units).
struct Token
{
    // Raw text of a bare token; for a quoted token only a single double quote, so it never passes
    // as a number or as a key=value pair.
    std::string text;
    std::u16string u16;
};

// Bare tokens end at a blank, tab or carriage return; '#' starts a comment only where a token
// would begin, so a '#' inside a bare or quoted token is kept.
std::vector<Token> tokenize(const std::string& s, int line)
{
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r') {
            ++i;
            continue;
        }
        if (s[i] == '#')
            break;
        Token t;
        if (s[i] == '"') {
            ++i;
            std::string raw;
            bool closed = false;
            while (i < s.size()) {
                char c = s[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c == '\\' && i + 1 < s.size()) {
                    char e = s[i + 1];
                    if (e == 'u') {
                        if (i + 6 > s.size())
                            throw FixtureError(line, "short \\u escape");
                        unsigned v = std::stoul(s.substr(i + 2, 4), nullptr, 16);
                        // The bytes gathered so far are decoded first, so the escaped unit lands
                        // after them in text order.
                        t.u16 += fromUtf8(raw, line);
                        raw.clear();
                        t.u16.push_back(static_cast<char16_t>(v));
                        i += 6;
                        continue;
                    }
                    raw.push_back(e);
                    i += 2;
                    continue;
                }
                raw.push_back(c);
                ++i;
            }
            if (!closed)
                throw FixtureError(line, "unclosed quote");
            t.u16 += fromUtf8(raw, line);
            t.text = "\"";
        } else {
            size_t j = i;
            while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r')
                ++j;
            t.text = s.substr(i, j - i);
            t.u16 = fromUtf8(t.text, line);
            i = j;
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The whole string must be consumed in the classic locale: "12" and "1e3" pass, while "12x", "1,5"
// and an empty string throw.
double number(const std::string& s, int line)
{
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double v;
    in >> v;
    if (in.fail() || !in.eof())
        throw FixtureError(line, "not a number: " + s);
    return v;
}

// Accepts whole values within ±1e9 so that the int cast cannot overflow: "3.0" gives 3, "2.5"
// throws.
int integer(const std::string& s, int line)
{
    double v = number(s, line);
    if (v != std::floor(v) || std::fabs(v) > 1e9)
        throw FixtureError(line, "not an integer: " + s);
    return static_cast<int>(v);
}

using Keys = std::map<std::string, std::string>;

// Splits each token at its first '=': "font=a=b" gives key font and value "a=b", an empty value is
// allowed, and a repeated key keeps its last value.
Keys keys(const std::vector<Token>& toks, size_t from, int line)
{
    Keys k;
    for (size_t i = from; i < toks.size(); ++i) {
        size_t eq = toks[i].text.find('=');
        if (eq == std::string::npos || eq == 0)
            throw FixtureError(line, "expected key=value: " + toks[i].text);
        k[toks[i].text.substr(0, eq)] = toks[i].text.substr(eq + 1);
    }
    return k;
}

const FixtureFont& findFont(const LayoutFixture& fx, const std::string& name, int line)
{
    for (const FixtureFont& f : fx.fonts)
        if (f.name == name)
            return f;
    throw FixtureError(line, "unknown font " + name);
}

// Overrides fields the statement already set; cw is accepted only when explicitBox is false,
// because the w statement reads it itself, and it is an unknown key for word.
void applyWordKeys(FixtureWord& w, Keys& k, int line, bool explicitBox)
{
    for (auto& [key, v] : k) {
        if (key == "base")
            w.base = number(v, line);
        else if (key == "size")
            w.size = number(v, line);
        else if (key == "font")
            w.font = v;
        else if (key == "pos")
            w.charPos = integer(v, line);
        else if (key == "clen")
            w.charLen = integer(v, line);
        else if (key == "vertical")
            w.vertical = integer(v, line);
        else if (key == "group")
            w.group = integer(v, line);
        else if (key == "cw" && !explicitBox)
            ;
        else
            throw FixtureError(line, "unknown key " + key);
    }
}

} // namespace

// Reads statements line by line; a grid statement switches to grid mode, where every following
// line is a row of words until a line holding only end.
LayoutFixture parseFixture(std::string_view text)
{
    LayoutFixture fx;
    // A default font F always exists; a later font F statement replaces it in place.
    fx.fonts.push_back(FixtureFont{"F"});
    std::istringstream in{std::string(text)};
    std::string raw;
    int line = 0;
    bool inGrid = false;
    // Grid defaults: origin x 0, first baseline 12, 6 units per character column, 12 between rows,
    // size 10.
    double gx = 0, gy = 12, gcw = 6, glh = 12, gsize = 10;
    std::string gfont = "F";
    int gridRow = 0;
    while (std::getline(in, raw)) {
        ++line;
        if (inGrid) {
            size_t s = raw.find_first_not_of(" \t");
            if (s != std::string::npos && raw.compare(s, 3, "end") == 0 &&
                raw.find_first_not_of(" \t\r", s + 3) == std::string::npos) {
                inGrid = false;
                continue;
            }
            // A blank line inside a grid is an error too, since s is npos there.
            if (s == std::string::npos || raw[s] != '|')
                throw FixtureError(line, "grid rows start with '|'");
            std::u16string row = fromUtf8(raw.substr(s + 1), line);
            while (!row.empty() && (row.back() == u'\r'))
                row.pop_back();
            const FixtureFont& f = findFont(fx, gfont, line);
            const double base = gy + gridRow * glh;
            // Each run of non-blank units becomes one word whose x comes from its column index:
            // with the defaults, row "|ab  cd" gives ab at 0..12 and cd at 24..36, both on
            // baseline 12 + row × 12.
            for (size_t c = 0; c < row.size();) {
                if (row[c] == u' ') {
                    ++c;
                    continue;
                }
                size_t e = c;
                while (e < row.size() && row[e] != u' ')
                    ++e;
                FixtureWord w;
                w.text = row.substr(c, e - c);
                w.xMin = gx + static_cast<double>(c) * gcw;
                w.xMax = gx + static_cast<double>(e) * gcw;
                w.base = base;
                w.size = gsize;
                // Vertical extent comes from the font's ascent and descent scaled by the size;
                // descent is subtracted as well, so yMax lies past the baseline only when descent
                // is negative.
                w.yMin = base - f.ascent * gsize;
                w.yMax = base - f.descent * gsize;
                w.font = gfont;
                fx.words.push_back(w);
                c = e;
            }
            ++gridRow;
            continue;
        }
        std::vector<Token> t = tokenize(raw, line);
        if (t.empty())
            continue;
        const std::string& cmd = t[0].text;
        if (cmd == "page") {
            if (t.size() != 3)
                throw FixtureError(line, "page W H");
            fx.pageWidth = number(t[1].text, line);
            fx.pageHeight = number(t[2].text, line);
        } else if (cmd == "font") {
            if (t.size() < 2)
                throw FixtureError(line, "font NAME ...");
            FixtureFont f;
            f.name = t[1].text;
            Keys k = keys(t, 2, line);
            double avg = 0;
            bool haveMin = false, haveMax = false;
            for (auto& [key, v] : k) {
                if (key == "min")
                    f.minSpace = number(v, line), haveMin = true;
                else if (key == "max")
                    f.maxSpace = number(v, line), haveMax = true;
                else if (key == "avg")
                    avg = number(v, line);
                else if (key == "hs")
                    f.horizScaling = number(v, line);
                else if (key == "ascent")
                    f.ascent = number(v, line);
                else if (key == "descent")
                    f.descent = number(v, line);
                else
                    throw FixtureError(line, "unknown key " + key);
            }
            // Missing spacing limits follow avg and hs: avg=5 with hs 1 gives min 1.5 and max 10;
            // without a positive avg they become 0.15 and 1.5 times hs.
            f.avgWidth = avg > 0 ? avg : 0;
            if (!haveMin)
                f.minSpace = avg > 0 ? 0.3 * avg * f.horizScaling : 0.15 * f.horizScaling;
            if (!haveMax)
                f.maxSpace = avg > 0 ? 2.0 * avg * f.horizScaling : 1.5 * f.horizScaling;
            // Redefining a name overwrites the earlier font in its place, so words already parsed
            // still refer to it by name.
            bool replaced = false;
            for (FixtureFont& old : fx.fonts)
                if (old.name == f.name) {
                    old = f;
                    replaced = true;
                }
            if (!replaced)
                fx.fonts.push_back(f);
        } else if (cmd == "word") {
            if (t.size() < 6)
                throw FixtureError(line, "word TEXT XMIN YMIN XMAX YMAX ...");
            FixtureWord w;
            w.text = t[1].u16;
            w.xMin = number(t[2].text, line);
            w.yMin = number(t[3].text, line);
            w.xMax = number(t[4].text, line);
            w.yMax = number(t[5].text, line);
            // Baseline and size default to the box's bottom and height; base= and size= keys
            // override them.
            w.base = w.yMax;
            w.size = w.yMax - w.yMin;
            Keys k = keys(t, 6, line);
            applyWordKeys(w, k, line, true);
            findFont(fx, w.font, line);
            fx.words.push_back(w);
        } else if (cmd == "w") {
            if (t.size() < 5)
                throw FixtureError(line, "w X BASE SIZE TEXT ...");
            FixtureWord w;
            w.xMin = number(t[1].text, line);
            w.base = number(t[2].text, line);
            w.size = number(t[3].text, line);
            w.text = t[4].u16;
            Keys k = keys(t, 5, line);
            // Width per character as a fraction of the size, 0.5 unless cw= is given.
            double cw = 0.5;
            if (k.count("cw"))
                cw = number(k["cw"], line);
            applyWordKeys(w, k, line, false);
            const FixtureFont& f = findFont(fx, w.font, line);
            // The box follows from the text length in UTF-16 units: w 10 50 12 "abc" gives xMax =
            // 10 + 0.5 × 12 × 3 = 28.
            w.xMax = w.xMin + cw * w.size * static_cast<double>(w.text.size());
            w.yMin = w.base - f.ascent * w.size;
            w.yMax = w.base - f.descent * w.size;
            fx.words.push_back(w);
        } else if (cmd == "grid") {
            Keys k = keys(t, 1, line);
            // Every grid statement starts from the defaults, so settings of an earlier grid do not
            // carry over.
            gx = 0, gy = 12, gcw = 6, glh = 12, gsize = 10, gfont = "F";
            for (auto& [key, v] : k) {
                if (key == "x")
                    gx = number(v, line);
                else if (key == "y")
                    gy = number(v, line);
                else if (key == "cw")
                    gcw = number(v, line);
                else if (key == "lh")
                    glh = number(v, line);
                else if (key == "size")
                    gsize = number(v, line);
                else if (key == "font")
                    gfont = v;
                else
                    throw FixtureError(line, "unknown key " + key);
            }
            findFont(fx, gfont, line);
            inGrid = true;
            gridRow = 0;
        } else {
            throw FixtureError(line, "unknown statement " + cmd);
        }
    }
    if (inGrid)
        throw FixtureError(line, "grid without end");
    return fx;
}

// Rebuilds the page from the fixture: one page font per fixture font, looked up by name, then one
// word per fixture word in fixture order, each classified and then added.
void loadFixture(const LayoutFixture& fx, TextPage& page)
{
    page.clear();
    page.setPageSize(fx.pageWidth, fx.pageHeight);
    std::map<std::string, TextFontInfo*> fonts;
    for (const FixtureFont& f : fx.fonts) {
        TextFontInfo proto(f.horizScaling, f.avgWidth);
        proto.minSpaceWidth = f.minSpace;
        proto.maxSpaceWidth = f.maxSpace;
        proto.ascent = f.ascent;
        proto.descent = f.descent;
        // The built-in font F gets an empty name on the page.
        proto.name = f.name == "F" ? std::string() : f.name;
        fonts[f.name] = page.newFont(proto);
    }
    int nextPos = 0;
    for (const FixtureWord& fw : fx.words) {
        TextFontInfo* font = fonts.at(fw.font);
        const int n = static_cast<int>(fw.text.size());
        // Without an explicit pos, words get consecutive positions with one free slot between
        // them: "ab" at 0 with clen 2 leaves nextPos at 3.
        const int pos = fw.charPos >= 0 ? fw.charPos : nextPos;
        TextWord* w = page.newWord(fw.xMin, fw.base, fw.base, pos, font, fw.size);
        w->vertical = fw.vertical;
        w->group = fw.group;
        if (fw.vertical != 0)
            w->sizeScale = 0.95;
        w->size = n;
        w->text.assign(fw.text.begin(), fw.text.end());
        w->xRight.resize(n);
        // Character right edges split the box evenly along x, or along y for vertical words: a box
        // 10..28 with three characters gives 16, 22 and 28.
        const double a = fw.vertical ? fw.yMin : fw.xMin;
        const double b = fw.vertical ? fw.yMax : fw.xMax;
        for (int i = 0; i < n; ++i)
            w->xRight[i] = a + (b - a) * (i + 1) / n;
        w->len = n;
        w->charLen = fw.charLen >= 0 ? fw.charLen : n;
        // The fixture's box is assigned as given before the word is classified and added.
        w->xMin = fw.xMin;
        w->xMax = fw.xMax;
        w->yMin = fw.yMin;
        w->yMax = fw.yMax;
        w->classify(nullptr, nullptr, page.fontTable());
        // max keeps nextPos from moving backwards when an explicit pos lies before earlier words.
        nextPos = std::max(nextPos, pos + w->charLen + 1);
        page.addWord(w);
    }
}

namespace {
std::string quote(const std::u16string& s)
{
    std::string out = "\"";
    for (char16_t c : s) {
        if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out + "\"";
}
} // namespace

// Writes the page's word list as statements that parseFixture can read back, first into a local
// stream so that out's own locale and precision are left untouched.
void writeFixture(const TextPage& page, std::ostream& out)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    // 17 significant digits let every double be read back as the same value.
    s << std::setprecision(17);
    s << "page " << page.pageWidth << ' ' << page.pageHeight << '\n';
    std::map<const TextFontInfo*, std::string> names;
    int n = 0;
    std::set<const TextFontInfo*> used;
    for (const TextWord* w = page.words; w; w = w->next)
        used.insert(w->font);
    // Fonts are named f0, f1, ... in the order of page.fonts, counting only the used ones.
    for (const TextFontInfo* f : page.fonts) {
        if (!used.count(f))
            continue; // only the fonts the words use, so that a reload writes the same text
        std::string name = "f" + std::to_string(n++);
        names[f] = name;
        s << "font " << name << " min=" << f->minSpaceWidth << " max=" << f->maxSpaceWidth
          << " ascent=" << f->ascent << " descent=" << f->descent << '\n';
    }
    for (const TextWord* w = page.words; w; w = w->next) {
        s << "word " << quote(w->str()) << ' ' << w->xMin << ' ' << w->yMin << ' ' << w->xMax << ' '
          << w->yMax << " base=" << w->y_base << " size=" << w->fontSize;
        auto it = names.find(w->font);
        if (it != names.end())
            s << " font=" << it->second;
        s << " pos=" << w->charPos << " clen=" << w->charLen;
        // vertical and group are written only when nonzero, while pos and clen are always written.
        if (w->vertical)
            s << " vertical=" << w->vertical;
        if (w->group)
            s << " group=" << w->group;
        s << '\n';
    }
    out << s.str();
}

} // namespace word_layout
