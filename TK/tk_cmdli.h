// Command-line iterator: walks main's arguments once and classifies each one against a table of
// option prefixes. An argument that begins with a known prefix yields that row's id and the rest
// of the argument as its value; any other argument is positional (id -1, the whole argument as
// value) and is kept in one of 20 slots.
//
// Rows are tried in table order and the first prefix that begins the argument wins; matching is
// case-sensitive and by prefix only ("--tabx" is "--tab", "--dest" without "=" is positional).
// The table ends with a row whose prefix is empty; it and the argument vector must outlive the
// iterator, which copies no text.
//
//     for (tk_cmdli it(argc, argv, table); it.valid(); it.next())
//         switch (it.id()) { case 0: src = it.value(); break; ... }
//     accepted = it.positional_count() == 0;
#pragma once

#include "TK/tk_except.h"

#define TK_CMDLI_H_TAG "..\\TK/tk_cmdli.h"

struct tk_cmdli_option
{
    int id;
    const char* prefix;
};

class tk_cmdli_base
{
public:
    virtual ~tk_cmdli_base() = default;
    virtual void next() = 0;
    virtual bool valid() const = 0;
};

class tk_cmdli : public tk_cmdli_base
{
public:
    static constexpr int max_positional = 20;

    // Starts at the first argument after the program name and classifies it.
    tk_cmdli(int argc, char* const* argv, const tk_cmdli_option* table);
    ~tk_cmdli() override = default;

    // Advances to the next argument; past the last one is an internal error.
    void next() override;
    // True while arguments remain, the current one included.
    bool valid() const override { return remaining_ > 0; }

    int id() const
    {
        TK_ASSERT_AT(valid(), TK_CMDLI_H_TAG, 140);
        return id_;
    }
    const char* value() const
    {
        TK_ASSERT_AT(valid(), TK_CMDLI_H_TAG, 147);
        return value_;
    }

    int positional_count() const { return positional_count_; }
    // The i-th positional argument met (0-based, i < positional_count()).
    const char* positional(int i) const { return positional_[i]; }

private:
    void classify();
    void add_positional(const char* arg)
    {
        TK_ASSERT_AT(positional_count_ < max_positional, TK_CMDLI_H_TAG, 52);
        positional_[positional_count_++] = arg;
    }

    const tk_cmdli_option* table_;
    const char* value_ = nullptr;
    int id_ = -1;
    int positional_count_ = 0;
    const char* positional_[max_positional] = {};
    char* const* cursor_;
    int remaining_;
};
