// A program start reduced to the GUI check: exit 0 when the application object could be made.
#include <QApplication>

#include "VAD2/wizard_forms.h"

int main(int argc, char** argv)
{
    check_common_controls();
    QApplication app(argc, argv);
    return 0;
}
