// Fonts of the GDI stand-in: the GUI application guard, face substitution, logical fonts and
// text measurement. Measurement is pinned (kerning off, no shaping, full hinting, 96 pixels per
// inch, pixel sizes only) so that every program measures a text alike.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/codepage.h"
#include "platform/gdi/gdi.h"

namespace gdi {

namespace {

void quiet_messages(QtMsgType, const QMessageLogContext&, const QString&) {}

QGuiApplication* g_app = nullptr; // made once, kept for the life of the process

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Faces that documents name and the installed families that stand in for them.
struct Substitute
{
    const char* face; // lower case
    const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},
    {"arial unicode ms", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"},
    {"ms sans serif", "Liberation Sans"},
    {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},
    {"timesnewroman", "Liberation Serif"},
    {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},
    {"courier", "Liberation Mono"},
    {"couriernew", "Liberation Mono"},
    {"lucida console", "Liberation Mono"},
    {"arial narrow", "Nimbus Sans Narrow"},
    {"helvetica narrow", "Nimbus Sans Narrow"},
    {"palatino linotype", "P052"},
    {"palatino", "P052"},
    {"book antiqua", "P052"},
    {"bookman old style", "URW Bookman"},
    {"century gothic", "URW Gothic"},
    {"century schoolbook", "C059"},
    {"new century schoolbook", "C059"},
    {"symbol", "Standard Symbols PS"},
    {"zapfdingbats", "D050000L"},
    {"verdana", "DejaVu Sans"},
    {"tahoma", "DejaVu Sans"},
    {"system", "DejaVu Sans"},
    {"ms gothic", "Droid Sans Fallback"},
    {"ms mincho", "Droid Sans Fallback"},
    {"ms pgothic", "Droid Sans Fallback"},
    {"ms pmincho", "Droid Sans Fallback"},
    {"simsun", "Droid Sans Fallback"},
    {"mingliu", "Droid Sans Fallback"},
    {"batang", "Droid Sans Fallback"},
    {"gulim", "Droid Sans Fallback"},
};

// Character sets whose text needs a CJK family: SHIFTJIS, HANGUL, GB2312, CHINESEBIG5.
bool is_cjk_charset(int charset)
{
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}
constexpr const char* kCjkFamily = "Droid Sans Fallback";
constexpr const char* kLastResort = "DejaVu Sans";

bool installed(const std::string& family)
{
    return !family.empty() && QFontDatabase::hasFamily(QString::fromStdString(family));
}

QString to_qstring(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

} // namespace

void ensure_gui()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            return;
        // An argument list of our own: the program's argv would lose the options Qt knows.
        // "-platform offscreen" wins over QT_QPA_PLATFORM (never "minimal", which swaps fonts).
        static int argc = 3;
        static char arg0[] = "morrowick";
        static char arg1[] = "-platform";
        static char arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        qInstallMessageHandler(quiet_messages);
        // Qt's start asks for the user's runtime folder; without XDG_RUNTIME_DIR it makes
        // "runtime-<user>" in the temporary folder and leaves it behind. Nothing of ours lives
        // there: Qt gets a private folder for its start, removed right after, and the
        // environment is given back as it was.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::string privateRuntime;
        if (runtime == nullptr || *runtime == '\0') {
            const char* tmp = std::getenv("TMPDIR");
            std::string tmpl = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
            tmpl += "/morrowick-runtime-XXXXXX";
            if (::mkdtemp(tmpl.data()) != nullptr) {
                privateRuntime = tmpl;
                ::setenv("XDG_RUNTIME_DIR", privateRuntime.c_str(), 1);
            }
        }
        g_app = new QGuiApplication(argc, argv);
        if (!privateRuntime.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(privateRuntime, ec);
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    });
}

// The process's ANSI code page is the engine's setting (platform/codepage.h).
std::u16string decode_ansi(std::string_view bytes)
{
    return platform::ansi_to_utf16(bytes);
}

LogFont system_logfont()
{
    LogFont lf;
    lf.lfHeight = 16;
    lf.lfWidth = 7;
    lf.lfWeight = 700;
    lf.lfCharSet = 0;
    lf.lfPitchAndFamily = 0x22; // VARIABLE_PITCH | FF_SWISS
    lf.lfFaceName = "System";
    return lf;
}

std::string resolve_family(std::string_view face_in, int charset)
{
    ensure_gui();
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, std::string> cache;

    std::string face(face_in.substr(0, 31));
    if (!face.empty() && face[0] == '@')
        face.erase(0, 1); // the vertical form of a face is the face turned (see the escapement)
    const std::string key = lower(face);

    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find({key, charset});
    if (found != cache.end())
        return found->second;

    std::string family;
    for (const Substitute& s : kSubstitutes)
        if (key == s.face && installed(s.family)) {
            family = s.family;
            break;
        }
    if (family.empty() && installed(face))
        family = face;
    if (family.empty() && is_cjk_charset(charset) && installed(kCjkFamily))
        family = kCjkFamily;
    if (family.empty() && installed(kLastResort))
        family = kLastResort;
    cache[{key, charset}] = family;
    return family;
}

Font::Font(const LogFont& lf, std::unique_ptr<QFont> font) : lf_(lf), font_(std::move(font)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::create(const LogFont& lf)
{
    const std::string family = resolve_family(lf.lfFaceName, lf.lfCharSet);
    if (family.empty())
        return nullptr;

    auto font = std::make_unique<QFont>(QString::fromStdString(family));
    font->setKerning(false);
    font->setStyleStrategy(QFont::PreferNoShaping);
    font->setHintingPreference(QFont::PreferFullHinting);
    const int weight = lf.lfWeight <= 0 ? 400 : std::clamp(lf.lfWeight, 1, 1000);
    font->setWeight(QFont::Weight(weight));
    font->setItalic(lf.lfItalic != 0);
    font->setUnderline(lf.lfUnderline != 0);
    font->setStrikeOut(lf.lfStrikeOut != 0);

    // Sizes in pixels only. A negative height is the em height; a positive one the cell height
    // (ascent + descent), turned into an em by the face's own proportions.
    constexpr int kMaxPixels = 4000; // far beyond any page; keeps Qt's glyph cache sane
    constexpr int kProbePixels = 200;
    std::int64_t height = lf.lfHeight;
    int pixels = 16;
    if (height < 0) {
        pixels = int(std::min<std::int64_t>(-height, kMaxPixels));
    } else if (height > 0) {
        font->setPixelSize(kProbePixels);
        QFontMetricsF probe(*font);
        const double cell = probe.ascent() + probe.descent();
        const double em = cell > 0 ? double(height) * kProbePixels / cell : double(height);
        pixels = int(std::clamp(std::lround(em), 1L, long(kMaxPixels)));
    }
    font->setPixelSize(std::max(pixels, 1));

    // A width asks for that average character width: a horizontal stretch of the face.
    if (lf.lfWidth != 0) {
        QFontMetricsF natural(*font);
        const double average = natural.averageCharWidth();
        if (average > 0) {
            const double stretch = std::abs(double(lf.lfWidth)) * 100.0 / average;
            font->setStretch(int(std::clamp(std::lround(stretch), 1L, 4000L)));
        }
    }
    return std::unique_ptr<Font>(new Font(lf, std::move(font)));
}

std::string Font::family() const
{
    return font_->family().toStdString();
}
double Font::pixel_size() const
{
    return font_->pixelSize();
}

Size Font::extent(std::u16string_view text) const
{
    QFontMetrics fm(*font_);
    return {text.empty() ? 0 : fm.horizontalAdvance(to_qstring(text)), fm.height()};
}

Size Font::extent_ansi(std::string_view bytes) const
{
    return extent(decode_ansi(bytes));
}

double Font::advance_sum(std::u16string_view text) const
{
    QFontMetricsF fm(*font_);
    double sum = 0;
    for (char16_t c : text)
        sum += fm.horizontalAdvance(QChar(c));
    return sum;
}

} // namespace gdi

#if defined(__SANITIZE_ADDRESS__)
// fontconfig, under Qt's font database, keeps caches it never frees; the leak checker of the
// sanitizer builds is told so here, once for every program that draws or measures text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// Matched suppressions are not listed at exit: the agents' standard error must stay exactly
// what the program wrote.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
#endif
