// Includes the one header that VANTREL_INCLUDE names, as a library's own
// source would: the layer checks build this against one library to show that
// what the library may not use is not found.
#include VANTREL_INCLUDE
