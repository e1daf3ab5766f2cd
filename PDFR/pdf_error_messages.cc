/*
 * Holds the engine's two failure texts and the two functions that throw each one as a level-1
 * tk_exception.
 */
#include "PDFR/pdf_error_messages.h"

#include "TK/tk_except.h"

namespace pdfr::pdf_error_messages {

// The embedded newline splits this text over two lines wherever it is shown as written.
const char* const cannot_read = "The program cannot read PDF document. It might be corrupted or\n"
                                "does not comply with Adobe PDF format.";
const char* const bad_password = "Incorrect password";

void throw_cannot_read()
{
    throw tk_exception(cannot_read, 1);
}

void throw_bad_password()
{
    throw tk_exception(bad_password, 1);
}

} // namespace pdfr::pdf_error_messages
