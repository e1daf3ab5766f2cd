#include "PDFR/MarkedContent.h"

namespace pdfr {

MarkedContentStack markedContentStack;

} // namespace pdfr
