// wizard_page: the base of every wizard page. The shell (g_wiz_sh.h) turns its buttons, keys and
// timer into the page operations below, the way a property sheet notifies its pages:
//
//   activation (Next, Back, a jump)  buttons of the page's kind set, first-show set-up, page_init
//   Next / Back                      on_next / on_back: 0 goes on, -1 stays, another value is the
//                                    id of the page to go to
//   leaving a page                   kill_active: false keeps the page
//   Finish                           on_finish: false keeps the wizard open
//   Cancel, Escape, the close box    on_cancel: true ends the wizard
//   Help button, F1                  on_help
//   the shell's progress timer       on_timer
//
// A page is a dialog resource: a fixed size in dialog units and controls placed in dialog units
// (place), converted with the font's average character size so pages keep their proportions.
// Controls carry their resource id as object name, so ctrl(id) finds them.
#pragma once

#include <string>

#include <QCheckBox>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class wizard_shell;

// The buttons a page asks for on activation (combine with |).
constexpr int wiz_back = 0x1;
constexpr int wiz_next = 0x2;
constexpr int wiz_finish = 0x4;

// Dialog units to pixels with the given font: a horizontal unit is a quarter of the average
// width of the letters A-Z and a-z, a vertical unit an eighth of the font's height.
QRect dlu_rect(const QFont& font, int x, int y, int width, int height);
QSize dlu_size(const QFont& font, int width, int height);

// A check box that a click does not toggle by itself (a plain, not automatic, button): the click
// reaches its handler, which toggles it through wizard_page::invert_chbox.
class plain_check_box : public QCheckBox
{
public:
    explicit plain_check_box(const QString& text, QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
};

class wizard_page : public QWidget
{
public:
    // What kind of page it is: the welcome page (Next, watermark), a middle page (Back and Next,
    // header with title and subtitle) or a finish page (Finish, watermark, no help).
    enum class kind { welcome, middle, finish };

    // resource_id: the page's id for jumps (wizard_shell::set_cur_sel_id) and for on_next's
    // and on_back's target. size_dlu: the dialog resource's size.
    wizard_page(int resource_id,
                kind page_kind,
                const QString& header_title = {},
                const QString& header_subtitle = {},
                QSize size_dlu = {317, 143});
    ~wizard_page() override;

    int resource_id() const { return resource_id_; }
    kind page_kind() const { return kind_; }
    // Back, Next, Finish as the kind says: welcome Next; middle Back and Next; finish Finish.
    int buttons() const;
    // Help flag: every page but the finish pages.
    bool has_help() const { return kind_ != kind::finish; }
    bool hides_header() const { return kind_ != kind::middle; }
    const QString& header_title() const { return header_title_; }
    const QString& header_subtitle() const { return header_subtitle_; }

    // Prepares the controls each time the page becomes active (also on Back); false refuses.
    virtual bool page_init() = 0;
    virtual bool kill_active() { return true; }
    virtual bool on_finish() { return true; }
    virtual void on_help() {}
    virtual int on_next() { return 0; }
    virtual int on_back() { return 0; }
    // Asks "Are you sure you want to exit the wizard?" with No as the default; true cancels.
    virtual bool on_cancel();
    // A tick of the shell's progress timer while this page is current.
    virtual void on_timer() {}

    // The activation as the shell performs it: sets the page's buttons, lets the shell set itself
    // up on its first show, then page_init.
    bool OnSetActive();

    // Places a control at its dialog-unit rectangle (relative to the page's resource, below the
    // header on middle pages) and gives it its resource id (0: none).
    template <class W> W* place(W* control, int id, int x, int y, int width, int height)
    {
        place_widget(control, id, x, y, width, height);
        return control;
    }
    // The control with that resource id (null when none).
    QWidget* ctrl(int id) const;
    template <class W> W* ctrl_as(int id) const { return qobject_cast<W*>(ctrl(id)); }

    // Enables or disables the control; an enabled control also takes the focus.
    void enable_ctrl(int id, bool enable);
    void enable_ctrl(QWidget* control, bool enable);
    // Sets the check box to the opposite of its state; returns the new state. A control that is
    // not a check box is an internal error.
    bool invert_chbox(int id);
    bool invert_chbox(QWidget* control);
    // Gives the control the page's bold title font (10-point "Verdana", weight 700).
    void set_bold_font(int id);
    void set_bold_font(QWidget* control);
    // Text of an edit or label control, at most max_chars characters (as a fixed buffer reads).
    std::string ctrl_text(int id, int max_chars = 259) const;
    void set_ctrl_text(int id, const std::string& text);

    // Header and watermark extents of the page area, in dialog units.
    static constexpr int kPageWidthDlu = 317;
    static constexpr int kPageHeightDlu = 193;
    static constexpr int kHeaderDlu = 46;     // middle pages: controls start below it
    static constexpr int kWatermarkDlu = 110; // welcome and finish pages: art at the left

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place_widget(QWidget* control, int id, int x, int y, int width, int height);

    int resource_id_;
    kind kind_;
    QString header_title_;
    QString header_subtitle_;
    QSize size_dlu_;
    QFont* bold_font_ = nullptr;
    QLabel* header_title_label_ = nullptr;
    QLabel* header_subtitle_label_ = nullptr;
};
