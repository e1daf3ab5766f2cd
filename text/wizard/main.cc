// mirabond-wizard: the Mirabond conversion wizard (PDF to plain text) for the desktop.
#include "text/wizard/mirabond_wizard.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<mirabond_wizard>(); });
}
