// Checks a colour space, a shading or a function before the dependency parses it. Its parsers
// recurse once per level of a PostScript calculator function's braces and once per function
// nested in a stitching function: a file can nest them deep enough to overflow the stack and
// end the process. A structure deeper than the limits below is invalid and never handed on; the
// caller treats it as a colour space or shading that cannot be read.
#pragma once

class Object;
class XRef;

namespace pdfr {

// Brace levels of a calculator (Type 4) function: real ones use a handful; a deeper one is
// invalid.
constexpr int kMaxCalculatorDepth = 256;
// Levels of arrays, dictionaries and streams (references followed) below the checked object;
// a colour space or shading uses fewer than a dozen, a deeper one is invalid.
constexpr int kMaxObjectNesting = 64;
// Objects looked at in one check; a colour space or shading of more is invalid.
constexpr long kMaxObjectsChecked = 100000;

// True when `obj` (a colour space, a shading, a function, or a name or reference of one; its
// references resolved in `xref`) stays within the limits: every calculator function reachable from
// it is at most kMaxCalculatorDepth braces deep, and the structure at most kMaxObjectNesting
// levels.
bool safe_for_parsers(const Object& obj, XRef* xref);

// The deepest brace level of calculator-function code ("{ { } }" is 2; braces inside comments
// do not count). Stops counting, and returns, once `limit` is passed.
int calculator_depth(const char* code, long length, int limit);

} // namespace pdfr
