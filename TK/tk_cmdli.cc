/*
 * Classifies each argument when the cursor reaches it. The constructor skips the program name and
 * classifies the first argument, and next() advances and classifies again. As a result, id(),
 * value() and the positional list always reflect the current argument.
 */
#include "TK/tk_cmdli.h"

#include <cstring>

#define TK_CMDLI_TAG "..\\TK/tk_cmdli.cc"

tk_cmdli::tk_cmdli(int argc, char* const* argv, const tk_cmdli_option* table)
    : table_(table), cursor_(argv + (argc > 0 ? 1 : 0)), remaining_(argc - 1)
{
    if (argc != 1 && valid())
        classify();
}

void tk_cmdli::classify()
{
    TK_ASSERT_AT(valid(), TK_CMDLI_TAG, 19);
    const char* arg = *cursor_ != nullptr ? *cursor_ : "";
    const tk_cmdli_option* row = table_;
    // The empty prefix of the end row matches every argument, so the walk always stops.
    while (row->prefix != nullptr && row->prefix[0] != '\0' &&
           std::strncmp(arg, row->prefix, std::strlen(row->prefix)) != 0)
        ++row;
    const size_t len = row->prefix != nullptr ? std::strlen(row->prefix) : 0;
    value_ = arg + len;
    if (len != 0) {
        id_ = row->id;
        return;
    }
    // Only the end row has an empty prefix, so value_ is the whole argument; a 21st positional
    // argument throws an internal error.
    id_ = -1;
    add_positional(arg);
}

void tk_cmdli::next()
{
    TK_ASSERT_AT(valid(), TK_CMDLI_TAG, 60);
    ++cursor_;
    --remaining_;
    if (valid())
        classify();
}
