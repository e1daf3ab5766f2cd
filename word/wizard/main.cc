// kestrine-wizard: the Kestrine conversion wizard (PDF to RTF) for the desktop.
#include "word/wizard/kestrine_wizard.h"

int main(int argc, char** argv)
{
    return wizard_main(argc, argv, [] { return std::make_unique<kestrine_wizard>(); });
}
