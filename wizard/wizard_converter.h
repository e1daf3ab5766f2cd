// What the shared wizard pages need of a product's converter: the paths, the password, "open on
// exit", the done flag and the page counters. Each product hands its converter singleton over
// through wizard_converter_of, so the pages never name a product's class.
#pragma once

#include <string>

#include "TK/tk_threa.h"

class wizard_converter
{
public:
    virtual ~wizard_converter() = default;

    // The converter as the progress page's task; src, dest and done live there.
    virtual tk_converter& task() = 0;
    virtual std::string& password() = 0;
    virtual bool& open_on_exit() = 0;
    // Percent of the pages finished; 0 before the page count is known.
    virtual double progress() const = 0;
    virtual long pages_done() const = 0;
    virtual long page_count() const = 0;
};

// The access for any converter with the members the three products share.
template <class C> class wizard_converter_of final : public wizard_converter
{
public:
    explicit wizard_converter_of(C& converter) : c_(converter) {}

    tk_converter& task() override { return c_; }
    std::string& password() override { return c_.password; }
    bool& open_on_exit() override { return c_.open_on_exit; }
    double progress() const override { return c_.get_progress(); }
    long pages_done() const override { return static_cast<long>(c_.pages_done.load()); }
    long page_count() const override { return static_cast<long>(c_.page_count.load()); }

private:
    C& c_;
};
