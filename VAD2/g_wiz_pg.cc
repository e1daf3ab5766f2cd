/*
 * Lays out and paints wizard pages in dialog units and gives pages access to their controls by
 * resource id. dlu_rect turns dialog units into pixels through base_x and mul_div, and both the
 * page constructor and place_widget use it, so controls keep their proportions with the page's
 * font. Controls carry their id as object name, which ctrl then looks up for the enable, check box
 * and text helpers. The page calls back into wizard_shell when it is activated, destroyed or
 * cancelled, and reads the shell's header art and watermark when painting.
 */
#include "VAD2/g_wiz_pg.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "TK/tk_log.h"
#include "VAD2/g_wiz_sh.h"

namespace {
#define G_WIZ_PG_TAG "..\\VAD2/g_wiz_pg.h"
constexpr int kInvertFailedLine = 122;

// Horizontal base unit as the dialog manager computes it: the average width of the 52 letters,
// rounded to the nearest pixel.
int base_x(const QFontMetrics& metrics)
{
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width / 26 is twice the average letter width, so adding 1 and halving rounds it: width 338
    // gives 13, then (13 + 1) / 2 = 7, which is 6.5 rounded up.
    return (width / 26 + 1) / 2;
}

// MulDiv: a * b / c rounded to the nearest integer.
int mul_div(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    // Half of c is added for a positive product and subtracted for a negative one, so halves round
    // away from zero: mul_div(10, 96, 72) is (960 + 36) / 72 = 13. The product is taken in 64
    // bits, so a * b cannot overflow int.
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}
} // namespace

QRect dlu_rect(const QFont& font, int x, int y, int width, int height)
{
    const QFontMetrics metrics(font);
    const int bx = base_x(metrics);
    const int by = metrics.height();
    // With bx = 7 and height 16, x = 14 becomes (98 + 2) / 4 = 25 px and y = 8 becomes 16 px.
    return QRect(mul_div(x, bx, 4), mul_div(y, by, 8), mul_div(width, bx, 4),
                 mul_div(height, by, 8));
}

QSize dlu_size(const QFont& font, int width, int height)
{
    return dlu_rect(font, 0, 0, width, height).size();
}

plain_check_box::plain_check_box(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

wizard_page::wizard_page(int resource_id,
                         kind page_kind,
                         const QString& header_title,
                         const QString& header_subtitle,
                         QSize size_dlu)
    : resource_id_(resource_id), kind_(page_kind), header_title_(header_title),
      header_subtitle_(header_subtitle), size_dlu_(size_dlu)
{
    setObjectName(QStringLiteral("page_%1").arg(resource_id));
    // Every page fills the same area: the largest resource, with the header above middle pages.
    setFixedSize(dlu_size(font(), kPageWidthDlu, kPageHeightDlu));
    setAutoFillBackground(true);
    // The header labels are placed at their own dialog-unit positions inside the header band,
    // without the kHeaderDlu offset that place_widget adds.
    if (kind_ == kind::middle) {
        header_title_label_ = new QLabel(header_title_, this);
        QFont bold = font();
        bold.setBold(true);
        header_title_label_->setFont(bold);
        header_title_label_->setObjectName("header_title");
        header_title_label_->setGeometry(dlu_rect(font(), 14, 8, 250, 10));
        header_subtitle_label_ = new QLabel(header_subtitle_, this);
        header_subtitle_label_->setObjectName("header_subtitle");
        header_subtitle_label_->setGeometry(dlu_rect(font(), 26, 20, 240, 10));
    }
}

wizard_page::~wizard_page()
{
    tk_log(1, "wizard_page::dtor");
    // Removing the page keeps the shell's page list from holding a deleted page; remove_page also
    // clears or shifts the shell's current index.
    if (wizard_shell* shell = wizard_shell::pointer())
        shell->remove_page(this);
    delete bold_font_;
}

int wizard_page::buttons() const
{
    // A finish page falls out of the switch to Finish.
    switch (kind_) {
    case kind::welcome:
        return wiz_next;
    case kind::middle:
        return wiz_back | wiz_next;
    case kind::finish:
        break;
    }
    return wiz_finish;
}

bool wizard_page::on_cancel()
{
    tk_log(1, "wizard_page::on_cancel");
    wizard_shell::instance();
    // show_box makes No the Escape button as well, so only an explicit Yes cancels.
    return wizard_shell::question("Are you sure you want to exit the wizard?", wiz_default_no);
}

bool wizard_page::OnSetActive()
{
    tk_log(1, "wizard_page::OnSetActive");
    wizard_shell& shell = wizard_shell::instance();
    // The buttons are set before page_init, so page_init can still enable or disable single
    // buttons.
    shell.set_wizard_buttons(buttons());
    shell.on_first_show();
    return page_init();
}

void wizard_page::place_widget(QWidget* control, int id, int x, int y, int width, int height)
{
    control->setParent(this);
    if (id != 0)
        control->setObjectName(QString::number(id));
    // On middle pages y is measured below the header: y = 0 lands 46 units down.
    const int top = kind_ == kind::middle ? kHeaderDlu : 0;
    control->setGeometry(dlu_rect(font(), x, y + top, width, height));
}

QWidget* wizard_page::ctrl(int id) const
{
    // Only direct children are searched, which is where place_widget puts every control.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void wizard_page::enable_ctrl(int id, bool enable)
{
    tk_log(1, "wizard_page::enable_ctrl(%d=%d)", id, int(enable));
    enable_ctrl(ctrl(id), enable);
}

void wizard_page::enable_ctrl(QWidget* control, bool enable)
{
    // An unknown id gives a null control, which is ignored.
    if (control == nullptr)
        return;
    control->setEnabled(enable);
    if (enable)
        control->setFocus();
}

bool wizard_page::invert_chbox(int id)
{
    tk_log(1, "wizard_page::invert_chbox(%d)", id);
    return invert_chbox(ctrl(id));
}

bool wizard_page::invert_chbox(QWidget* control)
{
    auto* box = qobject_cast<QAbstractButton*>(control);
    TK_ASSERT_AT(box != nullptr && box->isCheckable(), G_WIZ_PG_TAG, kInvertFailedLine);
    const bool state = !box->isChecked();
    box->setChecked(state);
    return state;
}

void wizard_page::set_bold_font(int id)
{
    set_bold_font(ctrl(id));
}

void wizard_page::set_bold_font(QWidget* control)
{
    if (bold_font_ == nullptr) {
        // 10 points at the screen's resolution, as the dialog manager would size it.
        bold_font_ = new QFont(QStringLiteral("Verdana"));
        // At 96 dpi the pixel size is mul_div(10, 96, 72) = 13.
        bold_font_->setPixelSize(mul_div(10, logicalDpiY(), 72));
        bold_font_->setWeight(QFont::Bold);
    }
    if (control != nullptr)
        control->setFont(*bold_font_);
}

std::string wizard_page::ctrl_text(int id, int max_chars) const
{
    QString text;
    QWidget* control = ctrl(id);
    // A control of none of these types, or an unknown id, reads as an empty string.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        text = plain->toPlainText();
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        text = rich->toPlainText();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    // The limit counts QString characters before the local 8-bit conversion, so the returned bytes
    // can be more than max_chars.
    if (text.size() > max_chars)
        text.truncate(max_chars);
    return text.toLocal8Bit().toStdString();
}

void wizard_page::set_ctrl_text(int id, const std::string& text)
{
    const QString value = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
    QWidget* control = ctrl(id);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(value);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setPlainText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(value);
}

void wizard_page::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const wizard_shell* shell = wizard_shell::pointer();
    QPainter painter(this);
    if (kind_ == kind::middle) {
        // The header band: white, the header art at its right, a rule below it.
        const QRect band(0, 0, width(), dlu_rect(font(), 0, 0, 0, kHeaderDlu - 4).height());
        painter.fillRect(band, Qt::white);
        if (shell != nullptr && !shell->header_art().isNull()) {
            const QPixmap& art = shell->header_art();
            // The art is drawn as a square no taller than the band less 8 px, with a right margin
            // of 8 px: in an 84-pixel band, 100-pixel art is drawn 76 px square, 4 px from the
            // top.
            const int side = qMin(art.height(), band.height() - 8);
            painter.drawPixmap(
                QRect(band.right() - side - 8, (band.height() - side) / 2, side, side), art);
        }
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, band.bottom(), width(), band.bottom());
        // Middle pages end here, so the watermark is never drawn under a header.
        return;
    }
    // Welcome and finish pages: white, the watermark stretched over the left strip.
    painter.fillRect(rect(), Qt::white);
    if (shell != nullptr && !shell->watermark().isNull()) {
        // The strip is kWatermarkDlu = 110 units wide: with bx = 7, (770 + 2) / 4 = 193 px,
        // stretched to the page's full height.
        const QRect strip(0, 0, dlu_rect(font(), 0, 0, kWatermarkDlu, 0).width(), height());
        painter.drawPixmap(strip, shell->watermark());
    }
}
