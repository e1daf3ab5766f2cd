// Checks a colour space, a shading or a function before the dependency parses it. Its parsers
// recurse once per level of a PostScript calculator function's braces and once per function
// nested in a stitching function: a file can nest them deep enough to overflow the stack and
// end the process. They also follow every reference wherever it stands and parse its target
// again at each use: a DeviceN space whose eight /Colorants name one Separation whose alternate
// is the next such DeviceN, seven levels of them in a 3 kB file, costs 8^7 parses (tens of
// seconds) at every use. A structure deeper, or larger once expanded, than the limits below is
// invalid and never handed on; the caller treats it as a colour space or shading that cannot be
// read.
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
// Objects the parsers walk in one colour space, shading or function when every reference is
// expanded wherever it stands (expanded_objects). The largest real ones stay near 10^4: a DeviceN
// space of 32 colorants (Poppler's most), each a Separation with an ICC-based alternate and a
// sampled tint transform, plus its process and mixing-hint dictionaries, comes to some 3,000; a
// shading whose stitching function has a few hundred stops, to some 5,000. The parsers take
// about a microsecond an object, so a space at the bound costs some 0.1 s a parse; above it the
// space is refused: ten times the largest real one, a thousandth of the costly expansions.
constexpr long kMaxExpandedObjects = 100000;

// True when `obj` (a colour space, a shading, a function, or a name or reference of one; its
// references resolved in `xref`) stays within the limits: every calculator function reachable from
// it is at most kMaxCalculatorDepth braces deep, the structure at most kMaxObjectNesting levels
// (a shared object counts as deep as where it stands deepest), its references form no loop, and
// it expands to at most kMaxExpandedObjects objects. Linear in the distinct objects reachable.
bool safe_for_parsers(const Object& obj, XRef* xref);

// The number of objects in `obj` when every reference is replaced by its target wherever it
// stands (a reference met three times counts its target three times): one for a number, name,
// string, boolean or null, one plus its elements for an array, one plus its values for a
// dictionary, one plus its dictionary's values for a stream (its data is not objects). Each
// reference is measured once (the measure is linear in the distinct objects reachable). Returns
// `bound` + 1 when the count passes `bound`, when a reference is met inside its own expansion (a
// loop expands without end), or when the structure is deeper than kMaxObjectNesting levels.
long expanded_objects(const Object& obj, XRef* xref, long bound = kMaxExpandedObjects);

// The deepest brace level of calculator-function code ("{ { } }" is 2; braces inside comments
// do not count). Stops counting, and returns, once `limit` is passed.
int calculator_depth(const char* code, long length, int limit);

} // namespace pdfr
