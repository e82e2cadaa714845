/* Compiled by ctest with -m32 -fsyntax-only, as C and as C++: the static
 * assertions in unacev2.h then hold the records to their 32-bit layout. */
#include "ace/unacev2.h"

#if UINTPTR_MAX != 0xFFFFFFFFu
#error "the layout check must be compiled for a 32-bit target"
#endif
