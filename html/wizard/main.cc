// lumbrel-wizard: the Lumbrel conversion wizard (PDF to HTML pages) for the desktop.
#include "html/wizard/lumbrel_wizard.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<lumbrel_wizard>(); });
}
