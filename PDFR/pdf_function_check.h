// Checks a colour space, a shading or a function before the dependency parses it. Its parsers
// recurse once per level of a PostScript calculator function's braces and once per function
// nested in a stitching function: a file can nest them deep enough to overflow the stack and
// end the process. They also follow every reference wherever it stands and parse its target
// again at each use: a DeviceN space whose eight /Colorants name one Separation whose alternate
// is the next such DeviceN, seven levels of them in a 3 kB file, costs 8^7 parses (tens of
// seconds) at every use. And they decode what they parse: every sample of a sampled function
// becomes a double, an ICC profile is read whole and built into colour transforms, a calculator
// function's code is read into objects, again at every place the object is reached: a fan-out of
// 2,401 Separations sharing one compressed sampled function of 262,144 samples asks a 3 kB file
// for 20 GB. A structure deeper, or heavier once expanded, than the limits below is invalid and
// never handed on; the caller treats it as a colour space or shading that cannot be read.
#pragma once

#include <optional>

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

// Two weights of what the parsers make of a colour space, shading or function, at every place the
// expansion of references reaches each part (parser_weight). The time weight bounds one parse
// (kParserBudget); the kept weight is the memory the parse holds, in real bytes, for the cap on
// the parses alive at once (ColorSpaceCache). Measured with bench/parser_weight_bench (Poppler
// 22.12, glibc's heap statistics around each parse; times on this machine quiet, and busy with
// other builds):
//
//   part                          kept by the parse   parse time     one copy of the space
//   an object (DeviceN fan-out)   82 B                0.3-1.3 us     0.2-0.9 us (one by one)
//   a sample's output (Type 0)    8 B (a double)      0.02-0.09 us   0.02-0.09 us (one block)
//   calculator code, a byte of    4.5-5.2 B           0.03-0.3 us    ~0 (one block)
//     operators; of "{}if"        14-15 B             0.2 us
//     repeated; of whitespace     1.6-2.0 B           0.02 us        (the code kept as text)
//   a byte of an ICC profile      4.0 B (5.7 small)   0.03-0.17 us   0 (the profile is shared)
//
// Per byte kept, the parts take about as long as one another (3 to 17 ns on the quiet machine),
// so the budget bounds time as well as memory: a space at the budget keeps at most 128 MB and
// takes 0.4 to 2.3 s to parse, once per document (the caches). The real ones stay within it: a
// DeviceN tint transform of Size [16 16 16 16] with four outputs weighs 2.1 MB; an ICC-based
// space of a 4 MB profile, 17 MB; a DeviceN of 32 colorants each a Separation with an ICC-based
// alternate (one printer's profile of 0.56 MB, parsed for each Separation, the space and its
// process space: 34 times) and a sampled tint, 77 MB; an axial shading whose stitching function
// has 300 stops, 5.2 MB. The costly ones pass it many times over: 2,401 reaches of a sampled
// function of 4,096 samples of four outputs weigh 400 MB (of 262,144 samples: 20 GB); 1,000
// reaches of a calculator function of 10,000 operators, 0.3 GB; of a sampled function of 100,000
// samples of three outputs, 2.4 GB.
constexpr long long kParserBudget = 128LL << 20;
// An object, in the time weight: it keeps 82 bytes, but takes as long to parse as some 100 bytes
// of samples, and is copied one by one at every copy of the space, where the bytes of samples
// and profiles are copied as a block or shared. Charged 1,024 bytes, the objects alone hold to
// kMaxExpandedObjects a space, 0.05 to 0.17 s a parse.
constexpr long long kObjectWeight = 1024;
// An object, in the kept weight: Poppler keeps about 82 bytes (a DeviceN fan-out's Separations
// with their names and functions, bench/parser_weight_bench).
constexpr long long kObjectKeep = 96;
// An output of a sample of a sampled (Type 0) function: Poppler keeps a double. Its interpolation
// buffers add a double and an int for each corner of its input cube (2^inputs). Read from /Size,
// /BitsPerSample, /Domain and /Range; the data itself is never decoded by the check. Both
// weights.
constexpr long long kSampleWeight = 8;
// Calculator (Type 4) code, both weights, by its tokens: the parser keeps the code as text (a
// string grown by doubling: at most two bytes a byte read, whitespace and comments included) and
// a slot of 16 bytes (a PSObject) for each token: three for a "{" (its operator and two block
// offsets), none for "if" and "ifelse" (they fill those), one for any other; its slots grow 64 at
// a time. "{}if" repeated weighs 18 bytes a byte by this count (14-15 measured, up to 17 as the
// allocator places it), whitespace 2.
constexpr long long kCodeTextWeight = 2;
constexpr long long kCodeSlotWeight = 16;
constexpr long long kCodeSlotsAhead = 64;
// A byte of any other stream's decoded data: an ICC profile (measured: lcms keeps a copy of it
// and its tables, Poppler the transforms built from them), metadata. The decoded length, not
// /Length: the parser reads the profile whole, and a few compressed kilobytes can decode to
// gigabytes; the check reads at most what is left of the budget. A parse for the checks alone
// reads no profile: it keeps none of it. An Indexed space's lookup weighs the bytes the parser
// reads of it, (hival + 1) x the base's components, whatever the stream's length (kept: one byte
// each; in time, kStreamByteWeight), and is not read by the check.
constexpr long long kStreamByteWeight = 4;
// Beside its data, in the kept weight alone: a sampled or calculator function keeps its own
// object (its domain and range tables: some 1.5 kB, bench/parser_weight_bench), an ICC profile
// read for drawing its transforms (some 64 kB beside 4 B a byte of the profile).
constexpr long long kFunctionKeep = 2048;
constexpr long long kProfileKeep = 128LL << 10;
// Objects alone within the budget (expanded_objects' default bound).
constexpr long kMaxExpandedObjects = kParserBudget / kObjectWeight;

// The weights of an object that passes the check: its time weight (at most kParserBudget) and
// the bytes a parse keeps, for drawing and for the checks alone (ColorSpaceCache::Use).
struct ParserWeights
{
    long long time = 0;
    long long drawing = 0;
    long long checks = 0;
};

// True when `obj` (a colour space, a shading, a function, or a name or reference of one; its
// references resolved in `xref`) stays within the limits: every calculator function reachable from
// it is at most kMaxCalculatorDepth braces deep, the structure at most kMaxObjectNesting levels
// (a shared object counts as deep as where it stands deepest), its references form no loop, and
// it weighs at most kParserBudget (parser_weight). Linear in the distinct objects reachable.
bool safe_for_parsers(const Object& obj, XRef* xref);

// The weight of `obj` (parser_weight) when safe_for_parsers holds for it; none otherwise. One
// walk for both.
std::optional<long long> checked_weight(const Object& obj, XRef* xref);
// Its weights, time and kept, when safe_for_parsers holds for it; none otherwise.
std::optional<ParserWeights> checked_weights(const Object& obj, XRef* xref);

// What the parsers decode and keep of `obj` when every reference is replaced by its target
// wherever it stands (a reference met three times weighs three times), in the time weight:
// kObjectWeight for each object as expanded_objects counts them, and for each stream reached,
// beside its dictionary, its data: a sampled function's samples (kSampleWeight for each output of
// each sample, read from its dictionary), a calculator function's code (by its text and tokens),
// an Indexed lookup by the bytes the parser reads of it, any other stream's decoded data
// (kStreamByteWeight a byte), and so a stream standing as an ICC profile (element 1 of an
// [/ICCBased ...] array, which the parser reads whole whatever its dictionary
// says). Each reference is measured and each stream read once for each way it is read. Returns
// `bound` + 1 when the weight passes `bound`, when a reference is met inside its own expansion, or
// when the structure is deeper than kMaxObjectNesting levels.
long long parser_weight(const Object& obj, XRef* xref, long long bound = kParserBudget);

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
