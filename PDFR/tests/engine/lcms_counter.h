// Little CMS calls made by this test program (Poppler's, through its ICC-based colour spaces),
// counted: the program defines the counted functions itself, so its definitions come before the
// library's for every shared library that calls them, and each passes the call on.
#pragma once

namespace lcms_counter {

// Colour transforms made (cmsCreateTransform): Poppler makes one per ICC-based colour space
// whose profile it read and one for its lines.
int transforms();
// ICC profiles read from a document (cmsOpenProfileFromMem with data).
int profile_reads();

} // namespace lcms_counter
