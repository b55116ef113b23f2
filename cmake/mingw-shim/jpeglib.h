// Windows' rpcndr.h declares a global boolean, so libjpeg's jmorecfg.h leaves its own typedef out;
// JUCE includes jpeglib.h inside a namespace and then names that namespace's boolean.
#pragma GCC system_header
#if defined(_WIN32) && defined(__RPCNDR_H__)
typedef ::boolean boolean;
#endif
#include_next <jpeglib.h>
