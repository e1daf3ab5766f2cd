// The start of a wizard program, shared by the three products:
//
//   error handler (wizard form) -> GUI check -> application -> [converter -> shell -> pages ->
//   modal run -> pages, shell, converter destroyed (the converter saves the settings)]
//
// The bracketed part is the product's wizard_program object; a tk_exception that escapes it goes
// to the error handler, any other failure to the error box.
#pragma once

#include <functional>
#include <memory>

class wizard_shell;

class wizard_program
{
public:
    virtual ~wizard_program() = default;
    virtual wizard_shell& shell() = 0;
    // Runs the wizard modally; its result is the program's exit code.
    virtual int run();
};

int wizard_main(int argc,
                char** argv,
                const std::function<std::unique_ptr<wizard_program>()>& make);
